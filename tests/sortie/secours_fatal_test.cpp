// A process that a fatal signal ends leaves the box dark. A child process (this test program
// again, told its case in its environment) runs the real output thread with the fatal signals'
// handler to a box: a pty for a USB box, or a UDP socket on the loopback for an Art-Net box. It
// lights the box, then meets the signal: an abort or a GLib g_error (as WebKit's launcher
// raises) while the output thread is sound, which then sends the engine's dark frame; the same
// while a thread that ends holds the engine, or on the output thread itself, where the handler
// sends the all-zero frame. The test reads the box and how the child ended: the last frames are
// dark, and the child died of that same signal. And a real Art-Net node, OLA's olad in a
// network namespace of the test's own, is left dark by a child that ends while lit. And every
// other signal whose default action ends a process, sent from outside to a lit child, leaves
// the box dark and ends it; SIGPIPE, and a signal a library handles, leave it lit and running.
#include <arpa/inet.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "aide_sortie.h"
#include "plateforme/reseau_udp_linux.h"
#include "plateforme/secours_fatal.h"
#include "sortie/boucle_sortie.h"
#include "sortie/fabrique_artnet.h"
#include "sortie/fabrique_usb.h"

extern char** environ;

using namespace sortie;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

enum class Boite { usb, artnet };

enum class Fin {
  abandon,              // abort() on the main thread; the output thread is sound
  erreur_glib,          // g_error() on the main thread; the output thread is sound
  abandon_moteur_tenu,  // abort() while the main thread holds the engine
  faute_moteur_tenu,    // SIGSEGV while the main thread holds the engine
  abandon_dans_le_fil,  // abort() on the output thread, inside its frame computation
};

struct Cas {
  const char* nom;
  Boite boite;
  Fin fin;
  int signal;
  bool noir_du_moteur;  // the output thread answered: the engine's dark frame, else all zeros
};

constexpr Cas cas_essayes[] = {
    {"usb-abandon", Boite::usb, Fin::abandon, SIGABRT, true},
    {"usb-erreur-glib", Boite::usb, Fin::erreur_glib, SIGTRAP, true},
    {"usb-abandon-moteur-tenu", Boite::usb, Fin::abandon_moteur_tenu, SIGABRT, false},
    {"usb-faute-moteur-tenu", Boite::usb, Fin::faute_moteur_tenu, SIGSEGV, false},
    {"usb-abandon-dans-le-fil", Boite::usb, Fin::abandon_dans_le_fil, SIGABRT, false},
    {"artnet-erreur-glib", Boite::artnet, Fin::erreur_glib, SIGTRAP, true},
    {"artnet-abandon-moteur-tenu", Boite::artnet, Fin::abandon_moteur_tenu, SIGABRT, false},
};

constexpr Cas cas_olad = {"olad-abandon-moteur-tenu", Boite::artnet, Fin::abandon_moteur_tenu, SIGABRT, false};

// A signal sent from outside to a child whose USB box is lit; before it, `d_abord`, which the
// child lives through, the box still lit.
struct CasDuDehors {
  std::string nom;
  int signal;
  int d_abord = 0;
  // A library's handler of `d_abord` is in place before the program's start.
  bool gestionnaire_d_abord = false;
  // The child's event loop handled the signal and let it go, as the host's loop does on SIGTERM,
  // SIGINT and SIGHUP while it runs.
  bool apres_la_boucle = false;
};

std::vector<CasDuDehors> cas_du_dehors() {
  std::vector<CasDuDehors> cas = {
      {"quit", SIGQUIT},     {"sys", SIGSYS},       {"xcpu", SIGXCPU},     {"xfsz", SIGXFSZ},
      {"alrm", SIGALRM},     {"usr2", SIGUSR2},     {"pwr", SIGPWR},       {"vtalrm", SIGVTALRM},
      {"prof", SIGPROF},     {"io", SIGIO},         {"stkflt", SIGSTKFLT}, {"rtmin", SIGRTMIN},
      {"rtmin+7", SIGRTMIN + 7}, {"rtmax", SIGRTMAX}, {"term", SIGTERM},     {"int", SIGINT},
      {"hup", SIGHUP},
  };
  cas.push_back({"pipe-puis-quit", SIGQUIT, SIGPIPE});
  cas.push_back({"usr2-d-une-bibliotheque-puis-xcpu", SIGXCPU, SIGUSR2, true});
  cas.push_back({"term-apres-la-boucle", SIGTERM, 0, false, true});
  return cas;
}

constexpr std::uint16_t univers_essai = 0x0123;
constexpr const char* variable_cas = "ORVANEL_SECOURS_CAS";
// The box: a pty's path, or "port/universe" of an Art-Net node on the loopback.
constexpr const char* variable_boitier = "ORVANEL_SECOURS_BOITIER";
// Set: the child meets its end only once the test sends it SIGUSR2.
constexpr const char* variable_ordre = "ORVANEL_SECOURS_ORDRE";

Trame trame_allumee() {
  Trame t{};
  t[0] = 0xFF;
  t[2] = 0xAA;
  return t;
}

bool allumee(const Trame& t) { return t[2] == 0xAA; }

// The child's engine: lit frames under a lock that the main thread may take and keep, as a
// thread that ends while it holds the engine; a computation that aborts when told.
class SourceEnfant final : public SourceTrames {
 public:
  void trame_du_moment(Trame& t) override {
    if (abandonner) std::abort();
    std::lock_guard g(moteur);
    t = trame_allumee();
    ++calculs;
  }
  void trame_eteinte(Trame& t) override {
    std::lock_guard g(moteur);
    t = essai::trame_eteinte_essai();
  }
  bool trame_eteinte_sans_attendre(Trame& t) override {
    std::unique_lock g(moteur, std::try_to_lock);
    if (!g.owns_lock()) return false;
    t = essai::trame_eteinte_essai();
    return true;
  }
  std::mutex moteur;
  std::atomic<bool> abandonner{false};
  std::atomic<int> calculs{0};
};

std::vector<std::unique_ptr<FabriquePilote>> familles_enfant(Boite boite, const std::string& boitier,
                                                             PartageSortie& partage) {
  std::vector<std::unique_ptr<FabriquePilote>> familles;
  Catalogue catalogue;
  if (boite == Boite::usb) {
    auto ports = std::make_shared<essai::PortsEssai>();
    ports->poser({PortUsb{boitier, "A1B2", 0x0403, 0x6001}});
    partage.choix.choixGarde = nouveau_choix_boitier("origine");
    familles.push_back(std::make_unique<FabriqueUsb>(ports));
  } else {
    Modele m;
    m.id = m.famille = "art-net";
    m.liaison = Liaison::Reseau;
    m.statut = Statut::Conforme;
    catalogue.modeles.push_back(m);
    auto choix = nouveau_choix_boitier("art-net");
    choix.adresse = "127.0.0.1";
    choix.univers = static_cast<std::uint16_t>(std::stoi(boitier.substr(boitier.find('/') + 1)));
    partage.choix.choixGarde = choix;
    auto port = static_cast<std::uint16_t>(std::stoi(boitier));
    auto reseau = std::make_shared<EtatReseau>(ReglageArtnet{ipv4_boucle, 0, port});
    partage.reseau = reseau;
    familles.push_back(std::make_unique<FabriqueArtnet>(std::make_shared<plateforme::ReseauUdpLinux>(), reseau,
                                                        std::make_shared<PriseReseau>(),
                                                        [] { return std::nullopt; }));
  }
  partage.catalogue = std::make_shared<const Catalogue>(catalogue);
  return familles;
}

// The child: the handler as the program installs it, the output lit, then the case's end.
[[noreturn]] void jouer_enfant(const Cas& cas, const std::string& boitier) {
  plateforme::installer_secours_fatal();
  sigset_t ordre;
  sigemptyset(&ordre);
  sigaddset(&ordre, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &ordre, nullptr);  // before any thread: only sigwait takes it
  auto source = std::make_shared<SourceEnfant>();
  auto partage = std::make_shared<PartageSortie>();
  auto familles = familles_enfant(cas.boite, boitier, *partage);
  auto sortie = lancer_sortie(partage, std::move(familles), source, metronome_systeme(), {}, plateforme::secours_fatal());
  const auto limite = std::chrono::steady_clock::now() + 20s;
  while (source->calculs < 10 && std::chrono::steady_clock::now() < limite) std::this_thread::sleep_for(5ms);
  if (std::getenv(variable_ordre)) {
    int recu = 0;
    sigwait(&ordre, &recu);
  }
  switch (cas.fin) {
    case Fin::abandon: std::abort();
    case Fin::erreur_glib: g_error("fin de l'essai");
    case Fin::abandon_moteur_tenu:
    case Fin::faute_moteur_tenu:
      source->moteur.lock();
      std::this_thread::sleep_for(100ms);  // the output thread now waits for the engine
      if (cas.fin == Fin::abandon_moteur_tenu) std::abort();
      raise(SIGSEGV);
      break;
    case Fin::abandon_dans_le_fil:
      source->abandonner = true;
      std::this_thread::sleep_for(20s);
      break;
  }
  std::_Exit(99);  // the signal should have ended the process
}

std::atomic<int> recus_par_la_bibliotheque{0};

void gestionnaire_de_bibliotheque(int) { ++recus_par_la_bibliotheque; }

// The child of a signal from outside, forked: once its box is there, a library's handler, then
// the handler as the program installs it, the output lit, and a wait for the signals.
[[noreturn]] void jouer_enfant_du_dehors(const CasDuDehors& cas, const fs::path& boitier) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const auto limite = std::chrono::steady_clock::now() + 30s;
  while (!fs::exists(boitier) && std::chrono::steady_clock::now() < limite) std::this_thread::sleep_for(5ms);
  if (cas.gestionnaire_d_abord) {
    struct sigaction a{};
    a.sa_handler = gestionnaire_de_bibliotheque;
    sigemptyset(&a.sa_mask);
    sigaction(cas.d_abord, &a, nullptr);
  }
  plateforme::installer_secours_fatal();
  if (cas.apres_la_boucle) {
    g_source_remove(g_unix_signal_add(cas.signal, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr));
    plateforme::reprendre_signaux_de_fin();
  }
  auto source = std::make_shared<SourceEnfant>();
  auto partage = std::make_shared<PartageSortie>();
  auto familles = familles_enfant(Boite::usb, boitier.string(), *partage);
  auto sortie = lancer_sortie(partage, std::move(familles), source, metronome_systeme(), {}, plateforme::secours_fatal());
  std::this_thread::sleep_for(60s);
  std::_Exit(99);  // the signal should have ended the process
}

// This test program again, as the child of the case `nom` writing to `boitier`; `sur_ordre`: it
// waits for SIGUSR2 before it ends.
pid_t lancer_enfant(std::string_view nom, const std::string& boitier, bool sur_ordre = false) {
  const std::string programme = fs::read_symlink("/proc/self/exe").string();
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string filtre = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back(std::string(variable_cas) + "=" + std::string(nom));
  env.push_back(std::string(variable_boitier) + "=" + boitier);
  if (sur_ordre) env.push_back(std::string(variable_ordre) + "=1");
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<char*> argv = {const_cast<char*>(programme.c_str()), filtre.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, programme.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// Reads `fd` (non-blocking) while the child runs, then what is left; answers its wait status.
int lire_jusqua_la_fin(int fd, pid_t pid, const std::function<void(std::span<const std::uint8_t>)>& recu) {
  std::uint8_t tampon[4096];
  auto lire = [&] {
    for (;;) {
      const ssize_t n = read(fd, tampon, sizeof tampon);
      if (n <= 0) return;
      recu({tampon, static_cast<std::size_t>(n)});
    }
  };
  const auto limite = std::chrono::steady_clock::now() + 60s;
  int statut = 0;
  while (std::chrono::steady_clock::now() < limite) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) lire();
    if (waitpid(pid, &statut, WNOHANG) == pid) {
      lire();
      return statut;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, &statut, 0);
  ADD_FAILURE() << "the child did not end within 60 s";
  return statut;
}

bool fin_attendue(int statut, int signal) {
  if (WIFSIGNALED(statut)) return WTERMSIG(statut) == signal;
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer's own handler of faults, found in place at installation, gets the fault
  // after the dark frames: it reports it and exits.
  if (signal == SIGSEGV) return WIFEXITED(statut) && WEXITSTATUS(statut) != 0;
#endif
  return false;
}

std::string decrire(int statut) {
  if (WIFSIGNALED(statut)) return std::string("killed by ") + strsignal(WTERMSIG(statut));
  if (WIFEXITED(statut)) return "exited with " + std::to_string(WEXITSTATUS(statut));
  return "status " + std::to_string(statut);
}

// The frames received: lit ones first; then, to the end, only dark ones, the last three being
// the expected dark frame (either one when none is named: the engine's, or the handler's own).
void verifier_trames(std::string_view nom, const std::vector<Trame>& trames, std::optional<Trame> noire) {
  const auto derniere_allumee = std::find_if(trames.rbegin(), trames.rend(), allumee);
  ASSERT_NE(derniere_allumee, trames.rend()) << nom << ": the box was never lit";
  const std::vector<Trame> apres(derniere_allumee.base(), trames.end());
  ASSERT_GE(apres.size(), 3u) << nom << ": the box kept its last lit frame";
  for (std::size_t i = 0; i < apres.size(); ++i) {
    const bool sombre = apres[i] == trame_noire || apres[i] == essai::trame_eteinte_essai();
    EXPECT_TRUE(sombre) << nom << ": frame " << i << " after the last lit one is not dark";
  }
  if (!noire) noire = apres.back();
  for (std::size_t i = apres.size() - 3; i < apres.size(); ++i)
    EXPECT_EQ(apres[i], *noire) << nom << ": frame " << i << " after the last lit one";
}

void verifier_trames(const Cas& cas, const std::vector<Trame>& trames) {
  verifier_trames(cas.nom, trames, cas.noir_du_moteur ? essai::trame_eteinte_essai() : trame_noire);
}

void essayer_usb(const Cas& cas, const fs::path& dossier) {
  int maitre = -1, esclave = -1;
  char nom[128];
  ASSERT_EQ(openpty(&maitre, &esclave, nom, nullptr, nullptr), 0);
  termios t{};
  tcgetattr(maitre, &t);
  cfmakeraw(&t);
  tcsetattr(maitre, TCSANOW, &t);
  close(esclave);  // the child opens it by its name
  fcntl(maitre, F_SETFL, O_NONBLOCK);
  const fs::path lien = dossier / (std::string(cas.nom) + ".tty");
  fs::create_symlink(nom, lien);

  const pid_t pid = lancer_enfant(cas.nom, lien.string());
  ASSERT_GT(pid, 0);
  std::vector<std::uint8_t> octets;
  const int statut = lire_jusqua_la_fin(maitre, pid, [&](auto o) { octets.insert(octets.end(), o.begin(), o.end()); });
  close(maitre);

  EXPECT_TRUE(fin_attendue(statut, cas.signal)) << cas.nom << ": " << decrire(statut);
  EXPECT_EQ(octets.size() % taille_message_usb_pro, 0u) << cas.nom << ": a message was cut";
  std::vector<Trame> trames;
  for (std::size_t i = 0; i + taille_message_usb_pro <= octets.size(); i += taille_message_usb_pro) {
    const std::uint8_t* m = octets.data() + i;
    ASSERT_TRUE(m[0] == 0x7E && m[1] == 0x06 && m[2] == 0x01 && m[3] == 0x02 && m[4] == 0x00 && m[517] == 0xE7)
        << cas.nom << ": message " << i / taille_message_usb_pro << " is not a DMX frame";
    Trame tr;
    std::copy_n(m + 5, 512, tr.begin());
    trames.push_back(tr);
  }
  verifier_trames(cas, trames);
}

void essayer_artnet(const Cas& cas) {
  const int prise = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(prise, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(prise, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  socklen_t longueur = sizeof sa;
  getsockname(prise, reinterpret_cast<sockaddr*>(&sa), &longueur);
  const int taille_reception = 4 << 20;  // every datagram of the run is read at the end at worst
  setsockopt(prise, SOL_SOCKET, SO_RCVBUF, &taille_reception, sizeof taille_reception);

  const pid_t pid = lancer_enfant(cas.nom, std::to_string(ntohs(sa.sin_port)) + "/" + std::to_string(univers_essai));
  ASSERT_GT(pid, 0);
  std::vector<std::vector<std::uint8_t>> paquets;
  // One datagram a read: the reader hands each one whole.
  const int statut = lire_jusqua_la_fin(prise, pid, [&](auto o) { paquets.emplace_back(o.begin(), o.end()); });
  close(prise);

  EXPECT_TRUE(fin_attendue(statut, cas.signal)) << cas.nom << ": " << decrire(statut);
  std::vector<Trame> trames;
  std::uint8_t sequence = 0;
  for (const auto& p : paquets) {
    if (p.size() < 10 || p[8] != 0x00 || p[9] != 0x50) continue;  // ArtPoll and others
    ASSERT_EQ(p.size(), taille_artdmx) << cas.nom;
    EXPECT_EQ(p[12], sequence_suivante(sequence)) << cas.nom << ": ArtDmx " << trames.size();
    sequence = p[12];
    EXPECT_EQ(p[14], univers_essai & 0xFF) << cas.nom;
    EXPECT_EQ(p[15], univers_essai >> 8) << cas.nom;
    Trame tr;
    std::copy_n(p.begin() + 18, 512, tr.begin());
    trames.push_back(tr);
  }
  verifier_trames(cas, trames);
}

// In a child: plays its case (and never returns).
void jouer_si_enfant() {
  const char* nom = std::getenv(variable_cas);
  if (!nom) return;
  for (const Cas& cas : cas_essayes)
    if (std::string_view(cas.nom) == nom) jouer_enfant(cas, std::getenv(variable_boitier));
  if (std::string_view(cas_olad.nom) == nom) jouer_enfant(cas_olad, std::getenv(variable_boitier));
  std::_Exit(98);
}

}  // namespace

TEST(SecoursFatal, LesDernieresTramesSontSombres) {
  jouer_si_enfant();
  essai::DossierTemporaire dossier;
  for (const Cas& cas : cas_essayes) {
    SCOPED_TRACE(cas.nom);
    if (cas.boite == Boite::usb)
      essayer_usb(cas, dossier.chemin());
    else
      essayer_artnet(cas);
  }
}

// Olad's universe 1 (port-address 0:0:1) shows the child's lit frame, then the child ends while
// it holds the engine: the handler's all-zero ArtDmx reach the node, which takes them (their
// sequence follows the driver's).
TEST(SecoursFatal, OladResteDansLeNoir) {
  jouer_si_enfant();
  if (!std::getenv("ORVANEL_DANS_OLAD")) {
    if (!essai::espaces_reseau_permis()) GTEST_SKIP() << "les espaces réseau privés (unshare -n) ne sont pas permis ici";
    essai::relancer_dans_olad("SecoursFatal.OladResteDansLeNoir");
    return;
  }
  const pid_t pid = lancer_enfant(cas_olad.nom, "6454/1", true);
  ASSERT_GT(pid, 0);
  const auto allume = [](const std::vector<int>& dmx) {
    return dmx.size() == 512 && dmx[0] == 0xFF && dmx[2] == 0xAA && std::count(dmx.begin(), dmx.end(), 0) == 510;
  };
  const bool vu_allume = essai::attendre_dmx(allume, 30s);
  kill(pid, SIGUSR2);
  int statut = 0;
  waitpid(pid, &statut, 0);
  ASSERT_TRUE(vu_allume) << "olad never received the lit frame";
  EXPECT_TRUE(fin_attendue(statut, SIGABRT)) << decrire(statut);
  EXPECT_TRUE(essai::attendre_dmx([](const std::vector<int>& dmx) {
    return dmx.size() == 512 && std::count(dmx.begin(), dmx.end(), 0) == 512;
  })) << "olad did not receive the dark frame";
}

namespace {

// One child of a signal from outside, its box, and what it came to.
struct EnfantDuDehors {
  CasDuDehors cas;
  std::unique_ptr<essai::BoitierPty> boitier;
  pid_t pid = -1;
  int statut = 0;
  bool fini = false;
};

std::size_t allumees(essai::BoitierPty& boitier) {
  std::size_t n = 0;
  for (const auto& m : boitier.messages()) n += m.message[5 + 2] == 0xAA;
  return n;
}

// Waits until the box has received `n` lit frames (false after 30 s, or once the child ended).
bool attendre_allumees(EnfantDuDehors& e, std::size_t n) {
  const auto limite = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < limite) {
    if (allumees(*e.boitier) >= n) return true;
    if (waitpid(e.pid, &e.statut, WNOHANG) == e.pid) {
      e.fini = true;
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

std::vector<Trame> trames_de(essai::BoitierPty& boitier) {
  std::vector<Trame> trames;
  for (const auto& m : boitier.messages()) {
    Trame t;
    std::copy_n(m.message.begin() + 5, 512, t.begin());
    trames.push_back(t);
  }
  return trames;
}

// The box's frames once three have come after the last lit one (the pty's reader may still be
// reading what the ended child wrote), or after 10 s.
std::vector<Trame> trames_apres_la_fin(essai::BoitierPty& boitier) {
  const auto limite = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    std::vector<Trame> trames = trames_de(boitier);
    const auto derniere_allumee = std::find_if(trames.rbegin(), trames.rend(), allumee);
    if (derniere_allumee - trames.rbegin() >= 3 || std::chrono::steady_clock::now() >= limite) return trames;
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace

// Every child at once, each on its own pty: once its box is lit, it gets the signal it lives
// through, if any, then the one that ends it; each must end by that signal, its box dark. The
// children are forked while this process has no other thread (the boxes' readers come after).
TEST(SecoursFatal, ToutSignalDeFinLaisseLeNoir) {
  essai::DossierTemporaire dossier;
  std::vector<EnfantDuDehors> enfants;
  for (const CasDuDehors& cas : cas_du_dehors()) {
    const fs::path lien = dossier.chemin() / (cas.nom + ".tty");
    const pid_t pid = fork();
    if (pid == 0) jouer_enfant_du_dehors(cas, lien);
    ASSERT_GT(pid, 0) << cas.nom;
    enfants.push_back({cas, nullptr, pid});
  }
  for (EnfantDuDehors& e : enfants)
    e.boitier = std::make_unique<essai::BoitierPty>(dossier.chemin() / (e.cas.nom + ".tty"));
  for (EnfantDuDehors& e : enfants) {
    SCOPED_TRACE(e.cas.nom);
    const bool allume = attendre_allumees(e, 3);
    EXPECT_TRUE(allume) << "the box was never lit";
    if (!allume || e.cas.d_abord == 0) continue;
    const std::size_t avant = allumees(*e.boitier);
    kill(e.pid, e.cas.d_abord);
    EXPECT_TRUE(attendre_allumees(e, avant + 5)) << strsignal(e.cas.d_abord) << " put the box out or ended the child";
  }
  for (EnfantDuDehors& e : enfants)
    if (!e.fini) kill(e.pid, e.cas.signal);
  const auto limite = std::chrono::steady_clock::now() + 60s;
  for (EnfantDuDehors& e : enfants) {
    while (!e.fini && std::chrono::steady_clock::now() < limite) {
      e.fini = waitpid(e.pid, &e.statut, WNOHANG) == e.pid;
      if (!e.fini) std::this_thread::sleep_for(10ms);
    }
    if (!e.fini) {
      kill(e.pid, SIGKILL);
      waitpid(e.pid, &e.statut, 0);
      ADD_FAILURE() << e.cas.nom << ": the child did not end within 60 s";
    }
  }
  for (EnfantDuDehors& e : enfants) {
    SCOPED_TRACE(e.cas.nom);
    EXPECT_TRUE(WIFSIGNALED(e.statut) && WTERMSIG(e.statut) == e.cas.signal) << decrire(e.statut);
    verifier_trames(e.cas.nom, trames_apres_la_fin(*e.boitier), std::nullopt);
  }
}
