// Two threads on one engine, as in the running program: a frame computer (the output
// thread's cycle on the engine's own clock) and a command thread changing scene,
// blackout, strobe, rhythm, tests and rotations. It waits on progress, never on durations.
// Under ThreadSanitizer it must report nothing:
//   cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANEL_TSAN=ON -DORVANEL_BENCH=OFF
//   cmake --build build/tsan --target test_moteur
//   TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/test_moteur
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "aide_moteur.h"
#include "moteur/moteur_partage.h"

using namespace moteur;
using essai::lampe;

namespace {

Scene scene_numero(int k) {
  const std::uint8_t v = static_cast<std::uint8_t>(k * 37);
  const Reglage r{.allumee = k % 3 != 0, .couleur = {v, 255, static_cast<std::uint8_t>(255 - v), 0}, .force = 90,
                  .effet = static_cast<Effet>(k % 8), .mouvement = static_cast<Mouvement>(k % 6)};
  return {{"s", r}, {"l", r}, {"b", r}};
}

// One command of the cycle, under the engine lock.
void commande(MoteurPartage& partage, int k) {
  auto m = partage.verrouiller();
  switch (k % 10) {
    case 0: m->poser_scene_maintenant(scene_numero(k), 0.3); break;
    case 1: m->eteindre(k % 20 == 1); break;
    case 2: m->regler_strobe(k % 4 == 2 ? std::optional<double>(8.0) : std::nullopt); break;
    case 3: m->lancer_rythme(m->maintenant(), SourceRythme::pc, std::nullopt); break;
    case 4: m->battre(SourceRythme::pc, 0.8); break;
    case 5: m->poser_essai("s", std::vector<std::uint8_t>(16, 255)); break;
    case 6: m->poser_essai_brut(std::uint16_t{1}, std::vector<std::uint8_t>(64, 255)); break;
    case 7: m->basculer_rotation("s", k % 20 == 7 ? "brasVague" : "bras2"); break;
    case 8: m->reperer(k % 20 == 8 ? std::optional<std::string>("l") : std::nullopt); break;
    case 9: m->effacer_essai(); m->regler_maitre((k % 7) / 6.0); break;
  }
}

}  // namespace

TEST(Partage, UnFilDeTramesEtUnFilDeCommandes) {
  // A four-arm spider at 1 (lasers at 13 to 15, macro at 16), a lyre and a bar.
  auto partage = std::make_shared<MoteurPartage>(creer_moteur(
      {lampe("s", "mini4", 1), lampe("l", "lyre", 17), lampe("b", "barre", 28)}, essai::bibliotheque(), {}, 1.0));
  constexpr int COMMANDES = 2000;
  std::atomic<int> trames{0};
  std::atomic<bool> commandes_finies{false};
  std::atomic<int> fuites_bloquees{0};

  std::thread sortie([&] {
    int apres_fin = 0;
    while (apres_fin < 20) {
      const Trame b = partage->calculer_trame_maintenant();
      for (std::size_t c = 12; c < 16; ++c) {
        if (b[c] != 0) ++fuites_bloquees;
      }
      ++trames;
      if (commandes_finies) ++apres_fin;
      std::this_thread::yield();
    }
  });
  std::thread commandes([&] {
    while (trames == 0) std::this_thread::yield();
    for (int k = 0; k < COMMANDES; ++k) commande(*partage, k);
    commandes_finies = true;
  });
  commandes.join();
  sortie.join();

  EXPECT_EQ(fuites_bloquees, 0);
  EXPECT_GT(trames, 20);
  auto m = partage->verrouiller();
  EXPECT_FALSE(m->en_echec());
  EXPECT_EQ(m->lister_etats_lampes().size(), 3u);
}
