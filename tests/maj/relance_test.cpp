// The relaunch helper: it waits for the program to end (its pipe closes), starts the version
// `courante` names, and goes back to the previous version when the new one cannot start.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "aide_maj.h"
#include "maj/disposition.h"
#include "maj/relance.h"

extern char** environ;

namespace maj {
namespace {

using namespace essai_maj;
using namespace std::chrono_literals;

// A pid that no process holds any more: a child that ended and was waited for.
pid_t pid_termine() {
  pid_t pid = 0;
  char vrai[] = "true";
  char* argv[] = {vrai, nullptr};
  posix_spawnp(&pid, "true", nullptr, nullptr, argv, environ);
  int etat = 0;
  waitpid(pid, &etat, 0);
  return pid;
}

bool attendre_fichier(const fs::path& f) {
  for (int i = 0; i < 600; ++i) {
    if (fs::exists(f)) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The relaunch helper started for `racine` by this test program: the process whose command
// line names it (a helper that has ended has none). Its command line may show only a moment
// after posix_spawn has answered: looked for again until then.
pid_t aide_de(const fs::path& racine) {
  const std::string arguments = std::string("orvanel-relance") + '\0' + racine.string() + '\0';
  for (int i = 0; i < 600; ++i) {
    for (const auto& e : fs::directory_iterator("/proc")) {
      const std::string pid = e.path().filename().string();
      if (pid.find_first_not_of("0123456789") == std::string::npos &&
          lire(e.path() / "cmdline").find(arguments) != std::string::npos)
        return std::stoi(pid);
    }
    std::this_thread::sleep_for(50ms);
  }
  return 0;
}

bool attendre_fin(pid_t pid) {
  for (int i = 0; i < 600; ++i) {
    int etat = 0;
    if (waitpid(pid, &etat, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

class Relancer : public ::testing::Test {
 protected:
  // 0.14.5 (previous) and 0.15.0 (new, named by courante); each writes which one ran.
  void installer(const std::string& corps_nouvelle) {
    racine_ = dossier_ / "orvanel";
    const std::string marque = (dossier_ / "marque").string();
    ecrire_fichier(racine_ / "0.14.5" / "bin" / "orvanel", "#!/bin/sh\necho ancienne > '" + marque + "'\n", fs::perms(0755));
    ecrire_fichier(racine_ / "0.15.0" / "bin" / "orvanel", "#!/bin/sh\n" + corps_nouvelle + "\n", fs::perms(0755));
    fs::create_directory_symlink("0.15.0", racine_ / "courante");
  }
  std::string marque() { return lire(dossier_ / "marque"); }

  DossierEssai dossier_;
  fs::path racine_;
};

// The stand-in of a program that shows its window: it creates the witness the helper names.
std::string montre_sa_fenetre() { return std::string(": > \"$") + kVariableTemoin + "\"\n"; }

TEST_F(Relancer, la_nouvelle_version_demarre_apres_la_fin_du_programme) {
  installer(montre_sa_fenetre() + "echo nouvelle > '" + (dossier_ / "marque").string() + "'");
  const Relance r = lancer_relance({racine_, "0.15.0", "0.14.5"}, pid_termine());
  ASSERT_FALSE(r.erreur) << *r.erreur;
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(dossier_ / "marque")) << "nothing starts while the program runs";
  close(r.ecriture);  // the program ends
  ASSERT_TRUE(attendre_fichier(dossier_ / "marque"));
  EXPECT_EQ(marque(), "nouvelle\n");
  EXPECT_EQ(fs::read_symlink(racine_ / "courante"), "0.15.0");
  // The helper removes its witness once it has seen it.
  for (int i = 0; i < 100 && noms_dans(racine_).size() > 3; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(noms_dans(racine_), (std::vector<std::string>{"0.14.5", "0.15.0", "courante"}));
}

// A version that ends before it has shown its window did not start, whatever its exit code.
TEST_F(Relancer, une_version_qui_ne_demarre_pas_rend_la_main_a_la_precedente) {
  for (const char* corps : {"exit 3", "exit 0", "sleep 0.5"}) {
    SCOPED_TRACE(corps);
    installer(corps);
    const Relance r = lancer_relance({racine_, "0.15.0", "0.14.5"}, pid_termine());
    ASSERT_FALSE(r.erreur) << *r.erreur;
    close(r.ecriture);
    ASSERT_TRUE(attendre_fichier(dossier_ / "marque"));
    EXPECT_EQ(marque(), "ancienne\n");
    EXPECT_EQ(fs::read_symlink(racine_ / "courante"), "0.14.5");
    EXPECT_FALSE(fs::exists(racine_ / "0.15.0"));
    fs::remove_all(racine_);
    fs::remove(dossier_ / "marque");
  }
}

// A user who starts Orvanel from the menu just after the program has ended gets the new
// version as the running instance; the helper's own start then hands over to it (the desktop's
// single instance) and ends without a window. The new version has started: nothing goes back,
// and its folder stays under the running program.
TEST_F(Relancer, une_nouvelle_version_lancee_par_l_utilisateur_entre_temps_a_demarre) {
  installer("exit 0");
  // The new version's program is a real executable, a copy of sleep: the user's instance runs
  // it for 60 s; the helper's start, without an argument, ends at once without a window.
  ProgrammeEnMarche utilisateur(racine_ / "0.15.0" / "bin" / "orvanel", "60");
  const Relance r = lancer_relance({racine_, "0.15.0", "0.14.5"}, pid_termine());
  ASSERT_FALSE(r.erreur) << *r.erreur;
  const pid_t aide = aide_de(racine_);
  ASSERT_GT(aide, 0);
  close(r.ecriture);
  ASSERT_TRUE(attendre_fin(aide));
  EXPECT_EQ(fs::read_symlink(racine_ / "courante"), "0.15.0");
  EXPECT_TRUE(fs::exists(racine_ / "0.15.0" / "bin" / "orvanel"));
  EXPECT_FALSE(fs::exists(dossier_ / "marque")) << "the previous version started too";
  EXPECT_EQ(noms_dans(racine_), (std::vector<std::string>{"0.14.5", "0.15.0", "courante"}));
}

// Runs the helper in a mount namespace of its own where `masquer` (shell commands run there
// first) hides a part of the system, its pipe already at its end; waits for it to end (and for
// the program it went back to, which it runs in its place). Programs outside it are not hidden.
void relancer_en_masquant(const std::string& masquer, const fs::path& racine) {
  executer({"unshare", "-m", "bash", "-c", masquer + " && exec bash -c \"$@\" 3</dev/null", "masquer", kScriptRelance,
            "orvanel-relance", racine.string(), "0.15.0", "0.14.5", std::to_string(pid_termine())});
}

bool espaces_de_montage() {
  try {
    executer({"unshare", "-m", "true"});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

constexpr const char* kSansDevFd = "mount -t tmpfs aucun /dev && mknod -m 666 /dev/null c 1 3";
constexpr const char* kSansProc = "mount -t tmpfs aucun /proc";

// The helper's check "a program runs from this folder" reads /proc and nothing else: without
// /dev/fd (a container or a chroot may lack it) it still sees the user's program running from
// the new version's folder, and keeps it.
TEST_F(Relancer, un_dossier_en_service_reste_meme_sans_dev_fd) {
  if (!espaces_de_montage()) GTEST_SKIP() << "no mount namespace here";
  installer("exit 0");
  ProgrammeEnMarche utilisateur(racine_ / "0.15.0" / "bin" / "orvanel", "60");
  relancer_en_masquant(kSansDevFd, racine_);
  EXPECT_EQ(fs::read_symlink(racine_ / "courante"), "0.15.0");
  EXPECT_TRUE(fs::exists(racine_ / "0.15.0" / "bin" / "orvanel"));
  EXPECT_FALSE(fs::exists(dossier_ / "marque")) << "the previous version started";
}

// Without /proc the check cannot be made: whether a program runs from the new version's
// folder is unknown. That is no sign that the new version started: one that ends without
// showing its window goes back to the previous version, which starts, but its folder stays,
// since a program may run from it (here, in one case, the user's, which the helper cannot see).
// A version that shows its window has started, /proc or not.
TEST_F(Relancer, sans_proc_une_version_qui_ne_demarre_pas_rend_la_main_et_son_dossier_reste) {
  if (!espaces_de_montage()) GTEST_SKIP() << "no mount namespace here";
  for (const bool avec_utilisateur : {false, true}) {
    SCOPED_TRACE(avec_utilisateur ? "the user's program runs from it" : "nothing runs from it");
    installer("exit 0");
    std::optional<ProgrammeEnMarche> utilisateur;
    if (avec_utilisateur) utilisateur.emplace(racine_ / "0.15.0" / "bin" / "orvanel", "60");
    relancer_en_masquant(kSansProc, racine_);
    EXPECT_EQ(fs::read_symlink(racine_ / "courante"), "0.14.5");
    EXPECT_EQ(fs::exists(dossier_ / "marque") ? marque() : "", "ancienne\n") << "the previous version did not start";
    EXPECT_TRUE(fs::exists(racine_ / "0.15.0" / "bin" / "orvanel"));
    utilisateur.reset();
    fs::remove_all(racine_);
    fs::remove(dossier_ / "marque");
  }
  installer(montre_sa_fenetre() + "echo nouvelle > '" + (dossier_ / "marque").string() + "'");
  relancer_en_masquant(kSansProc, racine_);
  EXPECT_EQ(fs::read_symlink(racine_ / "courante"), "0.15.0");
  ASSERT_TRUE(attendre_fichier(dossier_ / "marque"));
  EXPECT_EQ(marque(), "nouvelle\n");
  EXPECT_TRUE(fs::exists(racine_ / "0.15.0" / "bin" / "orvanel"));
}

}  // namespace
}  // namespace maj
