// A process killed (SIGKILL) at any moment while it saves an evening over and over never leaves
// a torn evening file: what the next start reads is one of the versions it saved, whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "../donnees/aide_dossier.h"
#include "soiree/fichier_soiree.h"
#include "soiree/soiree.h"

namespace fs = std::filesystem;
using namespace soiree;

namespace {

// An evening large enough for a save to take a while: 300 pieces.
Soiree soiree_de(const std::string& nom) {
  Soiree s = nouvelle_soiree();
  s.id = "soiree-1";
  s.nom = nom;
  for (int i = 0; i < 300; ++i) {
    Morceau m;
    m.acte = "morceau-" + std::to_string(i);
    m.duree = 100.0 + i;
    m.synchro = i % 2 == 0;
    s.morceaux.push_back(std::move(m));
  }
  return s;
}

// Saves the first version, says so on `pret`, then saves the two versions in turn until killed.
[[noreturn]] void enregistrer_sans_fin(const fs::path& dossier, const Soiree& a, const Soiree& b, int pret) {
  (void)ecrire_soiree(dossier, a);
  (void)!::write(pret, "!", 1);
  for (std::uint64_t k = 1;; ++k) (void)ecrire_soiree(dossier, k % 2 ? b : a);
}

}  // namespace

TEST(CoupureSoiree, UnArretBrutalPendantLesEnregistrementsNeLaissePasDeFichierDechire) {
  const Soiree a = soiree_de("Avant");
  const Soiree b = soiree_de("Après");
  std::mt19937 hasard(20261214);
  std::uniform_int_distribution<int> delai_us(0, 30000);
  for (int tour = 0; tour < 40; ++tour) {
    DossierTemporaire d;
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) enregistrer_sans_fin(d.chemin(), a, b, tube[1]);
    ::close(tube[1]);
    char signe = 0;
    const bool pret = ::read(tube[0], &signe, 1) == 1;
    ::close(tube[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delai_us(hasard)));
    ASSERT_EQ(::kill(enfant, SIGKILL), 0);
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(WIFSIGNALED(statut));
    ASSERT_TRUE(pret) << "tour " << tour << ": the first save did not end";

    std::variant<Soiree, std::string> lue = lire_fichier_soiree(d.chemin(), "soiree-1");
    ASSERT_TRUE(std::holds_alternative<Soiree>(lue)) << "tour " << tour << ": " << std::get<std::string>(lue);
    const Soiree& s = std::get<Soiree>(lue);
    EXPECT_TRUE(s == a || s == b) << "tour " << tour << ": " << s.nom << ", " << s.morceaux.size() << " pieces";
    // Nothing was set aside as unreadable either.
    for (const auto& e : fs::directory_iterator(d.chemin() / "soirees"))
      EXPECT_EQ(e.path().filename().string().find(".illisible-"), std::string::npos) << e.path();
  }
}
