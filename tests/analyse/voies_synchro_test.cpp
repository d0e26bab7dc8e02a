/*
 * Checks how planned passages become lanes of blocks, one lane per lamp that has something to
 * play. A passage is first cut at its bars, the cuts are grouped into blocks, and the lamp's kind,
 * its rank and the intensity then decide the settings. Most cases use 2 s bars, so a block's
 * length in seconds is twice its number of bars. The block counter belongs to the caller and runs
 * on from lane to lane.
 */
#include "analyse/voies_synchro.h"

#include <gtest/gtest.h>

#include "aide_analyses.h"
#include "analyse/vitesses.h"

using namespace analyse;
using S = SortePassage;

namespace {

const moteur::Couleur A{255, 120, 0, 0}, B{255, 70, 0, 0};  // pair 0 of the warm style

// Bars are four beats apart from time 0, so changing the period moves the bars as well: 0.32 s
// gives bars of 1.28 s.
ContexteSynchro contexte(std::string intensite = "normale", double periode = 0.5, bool battue = true,
                         std::uint32_t variante = 0) {
  ChoixSynchro c;
  c.intensite = std::move(intensite);
  c.variante = variante;
  GrilleTemps g;
  g.battue = battue;
  g.periode = periode;
  for (int k = 0; k < 200; ++k) g.mesures.push_back(k * 4 * periode);
  return preparer_contexte(c, g, "dansante");
}

// The counter starts at zero on each call, so block numbers do not depend on earlier calls.
std::vector<spectacle::Voie> voies(const std::vector<LampeSynchro>& lampes, std::vector<PlanPassage> plan,
                                   const ContexteSynchro& c, unsigned espacement = 1) {
  std::uint64_t compteur = 0;
  return construire_voies_synchro(lampes, c.choix, false, plan, c, espacement, compteur);
}

std::vector<double> durees(const spectacle::Voie& v) {
  std::vector<double> d;
  for (const auto& b : v.blocs) d.push_back(b.duree);
  return d;
}

}  // namespace

TEST(Voies, DecouperEtGrouper) {
  GrilleTemps g;
  g.mesures = {0, 2, 2.06, 4, 5.94, 6};
  // Bars too close to a kept cut or to the end are dropped: 2.06 is 0.06 after the start and 5.94
  // is 0.06 before the end. Keeping them would make slivers of blocks.
  EXPECT_EQ(decouper_en_mesures(g, 2, 6), (std::vector<double>{2, 4, 6}));
  using Groupes = std::vector<std::pair<std::size_t, std::size_t>>;
  // Pairs are indexes of cuts, not times. Nine cuts bound eight bars, hence four groups of two,
  // and each group starts at the cut where the one before ends.
  EXPECT_EQ(grouper_coupes(9, 2), (Groupes{{0, 2}, {2, 4}, {4, 6}, {6, 8}}));
  // Six cuts bound five bars: a group of four, then a short one of a single bar, left here for the
  // caller to keep or join.
  EXPECT_EQ(grouper_coupes(6, 4), (Groupes{{0, 4}, {4, 5}}));
  EXPECT_TRUE(grouper_coupes(1, 4).empty());
}

TEST(Voies, FortDeHuitMesures) {
  const ContexteSynchro c = contexte();
  const std::vector<PlanPassage> plan{{{16, 32, S::Fort}, 0, S::Fort}};
  for (const std::uint64_t rang : {0u, 1u}) {
    const auto v = voies({essai::lampe_libre("a", rang)}, plan, c);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].id, "v-a");
    EXPECT_EQ(durees(v[0]), (std::vector<double>{4, 4, 4, 4}));
    for (std::size_t j = 0; j < 4; ++j) {
      const spectacle::Bloc& b = v[0].blocs[j];
      // Rank and block number are added, so neighbouring lamps show opposite colours and swap them
      // at each block.
      EXPECT_EQ(b.reglage.couleur, (rang + j) % 2 == 0 ? A : B);
      EXPECT_EQ(b.reglage.force, 100);
      EXPECT_EQ(b.reglage.effet, moteur::Effet::fixe);
      EXPECT_EQ(b.arrivee, 0.1);
    }
  }
  const LampeSynchro roue = essai::lampe_roue("r", {{255, 0, 0, 0}, {0, 0, 255, 0}});
  EXPECT_EQ(durees(voies({roue}, plan, c)[0]), (std::vector<double>{8, 8}));
  // The wheel changes every four bars. Ten bars would leave a last group of two, which joins the
  // one before: 8 s, then 12 s. Twelve bars divide evenly and stay as three blocks.
  EXPECT_EQ(durees(voies({roue}, {{{16, 36, S::Fort}, 0, S::Fort}}, c)[0]), (std::vector<double>{8, 12}));
  EXPECT_EQ(durees(voies({roue}, {{{16, 40, S::Fort}, 0, S::Fort}}, c)[0]), (std::vector<double>{8, 8, 8}));
}

TEST(Voies, MonteeQuiGrandit) {
  const auto v = voies({essai::lampe_libre("a")}, {{{16, 24, S::Montee}, 0, S::Montee}}, contexte());
  ASSERT_EQ(v.size(), 1u);
  std::vector<float> forces;
  for (const auto& b : v[0].blocs) {
    forces.push_back(b.reglage.force);
    // The arrival lasts the whole block, so the light climbs without a pause from one force to the
    // next.
    EXPECT_EQ(b.arrivee, b.duree);
  }
  EXPECT_EQ(forces, (std::vector<float>{40, 60, 80, 100}));
  const auto courte = voies({essai::lampe_libre("a")}, {{{16, 17, S::Montee}, 0, S::Montee}}, contexte());
  ASSERT_EQ(courte[0].blocs.size(), 1u);
  // With room for a single block the Montee goes straight to its final force, 100, rather than
  // stopping at the first step, 40.
  EXPECT_EQ(courte[0].blocs[0].reglage.force, 100);
}

TEST(Voies, FortePulseeAuTemps) {
  const ContexteSynchro c = contexte("forte");
  const std::vector<PlanPassage> plan{{{16, 32, S::Fort}, 0, S::Fort}};
  const auto v = voies({essai::lampe_libre("p", 0), essai::lampe_libre("i", 1), essai::lampe_teinte("t"),
                        essai::lampe_zones("z")},
                       plan, c);
  ASSERT_EQ(v.size(), 4u);
  // 1 + 9 × 0.6 / 1.48 = 4.648649 to six places; its nearest 32-bit value reads 4.6486487.
  EXPECT_EQ(v[0].blocs[0].reglage.vitesse, 4.6486487f);
  EXPECT_EQ(v[0].blocs[0].reglage.effet, moteur::Effet::clignote);
  // With beats of 0.5 s the odd lamp starts one beat late, at 16.5, to answer the even one. Its
  // last block still ends with the passage at 32, so the shift does not spill into what follows.
  EXPECT_EQ(v[1].blocs.front().debut, 16.5);
  EXPECT_EQ(v[1].blocs.back().debut + v[1].blocs.back().duree, 32.0);
  EXPECT_EQ(v[2].blocs[0].reglage.vitesse, 7.689189f);
  EXPECT_EQ(v[3].blocs[0].reglage.vitesse, 9.75f);
  // P = 0.32: a single hue flashes every 0.64 s; odd lamps are not shifted.
  const ContexteSynchro vite = contexte("forte", 0.32);
  const std::vector<PlanPassage> plan_vite{{{0, 12.8, S::Fort}, 0, S::Fort}};
  const auto w = voies({essai::lampe_libre("i", 1), essai::lampe_teinte("t")}, plan_vite, vite);
  EXPECT_EQ(w[0].blocs.front().debut, 0.0);
  EXPECT_EQ(w[1].blocs[0].reglage.vitesse, *vitesse_d_effet(moteur::Effet::clignote, 0.64));
  // Without "forte": the bar of lights chases once a bar (2 s), the single hue breathes.
  const auto n = voies({essai::lampe_zones("z"), essai::lampe_teinte("t")}, plan, contexte());
  EXPECT_EQ(n[0].blocs[0].reglage.vitesse, 6.0f);
  // This speed is a breath of 2 s, one bar.
  EXPECT_EQ(n[1].blocs[0].reglage.vitesse, 9.181818f);
  EXPECT_EQ(n[1].blocs[0].reglage.effet, moteur::Effet::respire);
}

TEST(Voies, MouvementsDesLyres) {
  const std::vector<PlanPassage> couplets{{{0, 40, S::Couplet}, 0, S::Couplet}};
  EXPECT_TRUE(voies({essai::lampe_libre("a")}, couplets, contexte()).empty());
  const auto v = voies({essai::lampe_orientable("o")}, couplets, contexte());
  ASSERT_EQ(v.size(), 1u);
  // A Couplet moves in blocks of eight bars, 16 s. The 40 s leave four bars over, and here the
  // shorter block is kept instead of being joined to the one before.
  EXPECT_EQ(durees(v[0]), (std::vector<double>{16, 16, 8}));
  for (std::size_t i = 0; i < v[0].blocs.size(); ++i) {
    EXPECT_EQ(v[0].blocs[i].reglage.mouvement, moteur::Mouvement::cercle);
    EXPECT_EQ(v[0].blocs[i].reglage.ampleur, 0.4f);
    // The first block takes 1 s to settle into the movement. The following ones repeat the same
    // setting, so they need no transition.
    EXPECT_EQ(v[0].blocs[i].arrivee, i == 0 ? 1.0 : 0.0);
  }
  // Without a beat there are no bars to follow, and the same lamp gets no lane.
  EXPECT_TRUE(voies({essai::lampe_orientable("o")}, couplets, contexte("normale", 0.5, false)).empty());

  const std::vector<PlanPassage> fort{{{16, 32, S::Fort}, 0, S::Fort}};
  // The result needs a name: looping directly over the blocks of a temporary would read them after
  // their destruction in C++ before C++23.
  const auto f = voies({essai::lampe_orientable("o", 2)}, fort, contexte("forte"));
  for (const auto& b : f[0].blocs) {
    EXPECT_EQ(b.reglage.mouvement, moteur::Mouvement::huit);
    EXPECT_EQ(b.reglage.bras, moteur::Bras::vague);
    EXPECT_EQ(b.reglage.ampleur, 0.8f);
    // This is the speed for a movement of 4 s, two bars.
    EXPECT_EQ(b.reglage.vitesseMouvement, 8.714286f);
  }
  ContexteSynchro immobile = contexte("forte");
  // Changed after the preparation, so the movement choice is read from the context when the lanes
  // are built. The lane itself must remain, with its lights.
  immobile.choix.mouvements = false;
  const auto sans_mouvement = voies({essai::lampe_orientable("o", 2)}, fort, immobile);
  for (const auto& b : sans_mouvement[0].blocs) {
    EXPECT_EQ(b.reglage.mouvement, moteur::Mouvement::immobile);
    EXPECT_EQ(b.reglage.bras, moteur::Bras::immobiles);
  }
}

TEST(Voies, NumerosDeBlocsEtLampesLaissees) {
  ContexteSynchro c = contexte("normale", 0.5, true, 5);
  c.choix.sans = {"x"};
  // A Fort of 6 bars: three blocks for the plain lamp, one for the wheel (its short last group
  // joins the one before); the lamp left alone takes no number.
  const std::vector<PlanPassage> plan{{{0, 12, S::Fort}, 0, S::Fort}};
  std::uint64_t compteur = 0;
  // The variant, 5, goes into each name as "s5", and the number follows the counter across lanes:
  // 1 to 3 for "a", then 4 for "r". The counter is passed by reference and keeps the total.
  const auto v = construire_voies_synchro(
      {essai::lampe_libre("x"), essai::lampe_libre("a"), essai::lampe_roue("r", {{1, 0, 0, 0}, {2, 0, 0, 0}})},
      c.choix, false, plan, c, 1, compteur);
  ASSERT_EQ(v.size(), 2u);
  std::vector<std::string> ids;
  for (const auto& voie : v)
    for (const auto& b : voie.blocs) ids.push_back(b.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b-s5-1", "b-s5-2", "b-s5-3", "b-s5-4"}));
  EXPECT_EQ(compteur, 4u);
  // Only aimable lamps: the others get no lane, arms or not.
  compteur = 0;
  LampeSynchro bras = essai::lampe_libre("b");
  bras.bras = 2;
  // The third argument restricts the lanes to aimable lamps. Having arms does not make a lamp
  // aimable, so this one is passed over even in a Fort.
  EXPECT_TRUE(construire_voies_synchro({bras}, c.choix, true, plan, c, 1, compteur).empty());
  // Nothing but calm passages: no lane.
  EXPECT_TRUE(voies({essai::lampe_libre("a")}, {{{0, 12, S::Calme}, 0, S::Calme}, {{12, 20, S::Pause}, 1, S::Pause}},
                    c)
                  .empty());
}
