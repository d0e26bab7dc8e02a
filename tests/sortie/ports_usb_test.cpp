// The Linux serial ports for real: inside the shared tool's private mount namespace a pty is
// listed by libserialport as the USB port /dev/ttyUSB7 (0403:6001, serial A1B2C3D4), and the
// output thread's "origine" search finds it and writes the 518-byte messages to it.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "aide_sortie.h"
#include "plateforme/ports_serie_linux.h"
#include "sortie/boucle_sortie.h"
#include "sortie/fabrique_usb.h"

using namespace sortie;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs in two passes told apart by ORVANEL_DANS_FAUX_USB: the first starts this same program again
// through the tool and judges it by its exit status; the second, with the variable set, does the
// real checks.
TEST(PortsSerieLinux, PortUsbListeEtOuvertParLaSortie) {
  if (!std::getenv("ORVANEL_DANS_FAUX_USB")) {
    // The trial unshare happens in a forked child, so this process keeps its own mount namespace
    // whatever the answer; a refusal skips the test.
    pid_t pid = fork();
    if (pid == 0) _exit(unshare(CLONE_NEWNS) == 0 ? 0 : 1);
    int statut = 0;
    waitpid(pid, &statut, 0);
    if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) GTEST_SKIP() << "unshare -m n'est pas permis ici";
    const char* d = std::getenv("ORVANEL_OUTILS_PARTAGES");
    fs::path outil = fs::path(d ? d : DOSSIER_OUTILS_PARTAGES) / "fake-usb-serial.sh";
    ASSERT_TRUE(fs::exists(outil)) << outil;
    // The filter keeps the second pass to this one test, and the single quotes let the shell take
    // paths with spaces.
    std::string commande = "env ORVANEL_DANS_FAUX_USB=1 '" + outil.string() + "' '" +
                           fs::read_symlink("/proc/self/exe").string() +
                           "' --gtest_filter=PortsSerieLinux.PortUsbListeEtOuvertParLaSortie";
    int r = std::system(commande.c_str());
    ASSERT_TRUE(WIFEXITED(r));
    EXPECT_EQ(WEXITSTATUS(r), 0);
    return;
  }
  auto ports = std::make_shared<plateforme::PortsSerieLinux>();
  auto liste = ports->lister();
  ASSERT_EQ(liste.size(), 1u);
  EXPECT_EQ(liste[0].nom, "/dev/ttyUSB7");
  EXPECT_EQ(liste[0].vid, 0x0403);
  EXPECT_EQ(liste[0].pid, 0x6001);
  EXPECT_EQ(liste[0].serie, "A1B2C3D4");

  // Opened before the output starts, so the first byte read is the first byte of a message, which
  // the fixed offsets checked below rely on.
  int pair = open("/dev/ttyPEER", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(pair, 0);
  termios t;
  tcgetattr(pair, &t);
  // Without raw mode the terminal layer could hold bytes back until a newline or translate some,
  // such as 0x0D into 0x0A.
  cfmakeraw(&t);
  tcsetattr(pair, TCSANOW, &t);

  auto partage = std::make_shared<PartageSortie>();
  partage->catalogue = std::make_shared<const Catalogue>(catalogue_integre());
  partage->ports = ports;
  partage->choix.choixGarde = nouveau_choix_boitier("origine");
  std::vector<std::unique_ptr<FabriquePilote>> familles;
  familles.push_back(std::make_unique<FabriqueUsb>(ports));
  auto sortie = lancer_sortie(partage, std::move(familles), std::make_shared<essai::SourceEssai>());

  std::vector<std::uint8_t> recus;
  auto fin = std::chrono::steady_clock::now() + 3s;
  // A read may end mid-message, so bytes pile up until three messages (1554 bytes) are in; the 100
  // ms poll lets the 3 s limit be checked even when nothing comes.
  while (recus.size() < 3 * 518 && std::chrono::steady_clock::now() < fin) {
    pollfd p{pair, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    std::uint8_t tampon[4096];
    ssize_t n = read(pair, tampon, sizeof tampon);
    if (n > 0) recus.insert(recus.end(), tampon, tampon + n);
  }
  sortie->arreter();
  ASSERT_GE(recus.size(), 3u * 518);
  // Message 2, for example, spans bytes 1036 to 1553.
  for (std::size_t m = 0; m < 3; ++m) {
    EXPECT_EQ(recus[m * 518], 0x7E);
    EXPECT_EQ(recus[m * 518 + 1], 0x06);
    EXPECT_EQ(recus[m * 518 + 517], 0xE7);
  }
  EXPECT_EQ(partage->lire_etat(), EtatBoitier::branche("/dev/ttyUSB7"));
  close(pair);
}
