// A change of an act's files on a disk (the acts folder a link to it) is cut by a crash after its
// first move; the disk is unplugged and another one is mounted at its mount point, empty or
// holding a copy of the acts taken before the change. No start carries the change through on that
// other disk nor sets it aside: it waits, and nothing is written there. Once the right disk is
// back, the change ends whole. Before, on FUSE mounts (id 0, inodes handed out in a fixed order)
// the other disk passed for the right one by its identity: the record was set aside, and the act
// kept its new text beside its old lanes for good; and on any disk, a copy passed by its files'
// names alone. Real disks, each mounted in a private mount namespace: FAT through fusefat, NTFS
// through ntfs-3g, and ext4 on a loop device, whose identity tells two disks apart.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../donnees/aide_dossier.h"
#include "aide_intention.h"
#include "commun/tout_ou_rien.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// How a disk of one kind is made and mounted.
struct Sorte {
  const char* nom;
  std::vector<std::string> formater;  // the image's path follows
  std::vector<std::string> monter;    // the image's path and the mount point follow
  bool demon;                         // the mount runs as long as this process (a FUSE daemon)
};

const std::vector<Sorte> kSortes = {
    {"FAT through fusefat", {"mkfs.vfat"}, {"fusefat", "-f", "-o", "rw+"}, true},
    {"NTFS through ntfs-3g", {"mkntfs", "-F", "-Q"}, {"ntfs-3g", "-o", "no_detach"}, true},
    {"ext4 on a loop device", {"mkfs.ext4", "-q"}, {"mount", "-o", "loop"}, false},
};

// What the other disk holds in its acts folder.
struct Autre {
  const char* nom;
  std::map<std::string, std::string> actes;
};
const std::map<std::string, std::string> kAvant = {{"a.json", "acte"}, {"a.blocs", "voies"}};
const std::vector<Autre> kAutres = {{"an empty disk", {}}, {"a copy of the acts before the change", kAvant}};

// Starts a program with its output thrown away; its process, or -1.
pid_t lancer(const std::vector<std::string>& arguments) {
  const pid_t p = ::fork();
  if (p != 0) return p;
  const int nul = ::open("/dev/null", O_WRONLY);
  ::dup2(nul, 1);
  ::dup2(nul, 2);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

int attendre(pid_t p) {
  int statut = 0;
  if (p < 0 || ::waitpid(p, &statut, 0) != p) return -1;
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}

bool executer(const std::vector<std::string>& arguments) { return attendre(lancer(arguments)) == 0; }

bool programme_present(const std::string& nom) {
  return executer({"sh", "-c", "command -v \"$0\"", nom});
}

std::map<std::string, std::string> fichiers(const fs::path& dossier) {
  std::map<std::string, std::string> f;
  for (const auto& e : fs::directory_iterator(dossier))
    if (e.is_regular_file()) f[e.path().filename().string()] = contenu(e.path());
  return f;
}

// A disk image of one kind and the mount point it goes to, in this process's mount namespace.
class Disque {
 public:
  Disque(const Sorte& sorte, fs::path image, fs::path point)
      : sorte_(sorte), image_(std::move(image)), point_(std::move(point)) {}

  bool formater(const std::map<std::string, std::string>& actes) {
    {
      std::ofstream(image_).close();
    }
    fs::resize_file(image_, 16 << 20);
    std::vector<std::string> f = sorte_.formater;
    f.push_back(image_.string());
    if (!executer(f) || !monter()) return false;
    fs::create_directory(point_ / "actes");  // made first on every disk: FUSE gives it the same inode on each
    for (const auto& [nom, texte] : actes) ecrire(point_ / "actes" / nom, texte);
    return demonter();
  }

  bool monter() {
    struct stat avant;
    if (::stat(point_.c_str(), &avant) != 0) return false;
    std::vector<std::string> m = sorte_.monter;
    m.push_back(image_.string());
    m.push_back(point_.string());
    demon_ = lancer(m);
    if (!sorte_.demon && attendre(std::exchange(demon_, -1)) != 0) return false;
    for (int i = 0; i < 2000; ++i) {  // up to 20 s for the daemon to mount it
      struct stat s;
      if (::stat(point_.c_str(), &s) == 0 && s.st_dev != avant.st_dev) return monte_ = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  bool demonter() {
    bool fait = !monte_;
    for (int i = 0; i < 200 && !fait; ++i) {  // up to 2 s while the daemon still holds it
      fait = ::umount2(point_.c_str(), 0) == 0;
      if (!fait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    monte_ = !fait;
    if (demon_ > 0) attendre(std::exchange(demon_, -1));
    return fait;
  }

 private:
  const Sorte& sorte_;
  fs::path image_, point_;
  pid_t demon_ = -1;
  bool monte_ = false;
};

// The reasons this machine cannot run the rows, none when it can.
std::string manques() {
  if (::geteuid() != 0) return "il faut être root pour monter des disques";
  if (!fs::exists("/dev/fuse")) return "/dev/fuse est absent";
  for (const char* p : {"fusefat", "mkfs.vfat", "ntfs-3g", "mkntfs", "mkfs.ext4", "mount"})
    if (!programme_present(p)) return std::string(p) + " est absent (scripts/dependances.sh l'installe)";
  return "";
}

// One row in a child process in a private mount namespace; what it saw, as JSON, written to
// `note`. Exit 7: no private mount namespace here; 6: a disk could not be made or mounted.
void jouer(const Sorte& sorte, const Autre& autre, const fs::path& racine, const fs::path& note) {
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(7);
  const fs::path point = racine / "point", d = racine / "donnees";
  fs::create_directories(point);
  fs::create_directories(d / "soirees");
  Disque bon(sorte, racine / "bon.img", point), autre_disque(sorte, racine / "autre.img", point);
  const auto echouer = [&] {
    bon.demonter();
    autre_disque.demonter();
    ::_exit(6);
  };
  if (!bon.formater(kAvant) || !autre_disque.formater(autre.actes) || !bon.monter()) echouer();
  fs::create_directory_symlink(point / "actes", d / "actes");
  // An act edited: its new text and lanes over the old ones; cut once the text is in place.
  couper_a(d, "mouvement", [&](commun::ToutOuRien& c) {
    if (c.ecrire(d / "actes" / "a.json", "acte neuf") || c.ecrire(d / "actes" / "a.blocs", "voies neuves"))
      ::_exit(2);
  });
  Json vu;
  vu["coupe"] = fichiers(point / "actes");
  if (!bon.demonter() || !autre_disque.monter()) echouer();
  for (int demarrage = 0; demarrage < 2; ++demarrage) {
    const commun::Reprise r = commun::reprendre_changements(d);
    vu["autre"].push_back({{"finis", r.changements_finis}, {"ecartes", r.intentions_ecartees},
                           {"attente", r.changements_en_attente}});
  }
  vu["autre_apres"] = fichiers(point / "actes");
  if (!autre_disque.demonter() || !bon.monter()) echouer();
  const commun::Reprise r = commun::reprendre_changements(d);
  vu["bon"] = {
      {"finis", r.changements_finis}, {"ecartes", r.intentions_ecartees}, {"attente", r.changements_en_attente}};
  vu["bon_apres"] = fichiers(point / "actes");
  vu["restes"] = Json::array();
  for (const std::string& n : noms_dans(d))
    if (n.starts_with("changement-")) vu["restes"].push_back(n);
  bon.demonter();
  std::ofstream(note) << vu.dump();
  ::_exit(0);
}

class AutreDisque : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AutreDisque, NePassePasPourLeDisqueAbsent) {
  const Sorte& sorte = kSortes[GetParam() / kAutres.size()];
  const Autre& autre = kAutres[GetParam() % kAutres.size()];
  SCOPED_TRACE(std::string(sorte.nom) + ", " + autre.nom);
  if (const std::string manque = manques(); !manque.empty()) GTEST_SKIP() << manque;
  DossierTemporaire dossier;
  const fs::path note = dossier.chemin() / "vu.json";
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    try {
      jouer(sorte, autre, dossier.chemin(), note);
    } catch (...) {
      ::_exit(98);  // never back into the test framework from a child
    }
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  ASSERT_TRUE(WIFEXITED(statut)) << statut;
  if (WEXITSTATUS(statut) == 7) GTEST_SKIP() << "unshare -m n'est pas permis ici";
  ASSERT_EQ(WEXITSTATUS(statut), 0) << "6: a disk could not be made or mounted; 98: an exception";
  const Json vu = Json::parse(contenu(note));
  const Json attend = {{"finis", 0}, {"ecartes", 0}, {"attente", 1}};
  EXPECT_EQ(vu["coupe"], Json({{"a.json", "acte neuf"}, {"a.blocs", "voies"}, {"a.blocs.nouveau", "voies neuves"}}));
  EXPECT_EQ(vu["autre"], Json::array({attend, attend})) << "the other disk passed for the absent one";
  EXPECT_EQ(vu["autre_apres"], Json(autre.actes)) << "written on the other disk";
  EXPECT_EQ(vu["bon"], Json({{"finis", 1}, {"ecartes", 0}, {"attente", 0}}));
  EXPECT_EQ(vu["bon_apres"], Json({{"a.json", "acte neuf"}, {"a.blocs", "voies neuves"}})) << "the act is not whole";
  EXPECT_EQ(vu["restes"], Json::array());
}

INSTANTIATE_TEST_SUITE_P(Disques, AutreDisque, ::testing::Range<std::size_t>(0, kSortes.size() * kAutres.size()));

}  // namespace
