/*
 * Checks how a list of passages becomes timed cues, with a fade and a scene of lamp settings for
 * each cue. The plan in the result holds the colour pair and the kind used for each passage, while
 * the cues hold what is shown and may gain a closing "Noir". The context must be prepared first
 * from the choices, a beat grid and the music's character, since fades and settings depend on it.
 */
#include "analyse/reperes_synchro.h"

#include <gtest/gtest.h>

#include "aide_analyses.h"

using namespace analyse;
using S = SortePassage;

namespace {

// The grid is regular: beats of 0.5 s and a bar every 2 s up to 198 s, so expected values follow
// from the arguments alone.
ContexteSynchro contexte(std::string intensite = "normale", std::string_view caractere = "dansante",
                         std::vector<std::string> sans = {}) {
  ChoixSynchro c;
  c.intensite = std::move(intensite);
  c.sans = std::move(sans);
  GrilleTemps g;
  g.battue = true;
  g.periode = 0.5;
  for (double t = 0; t < 200; t += 2) g.mesures.push_back(t);
  return preparer_contexte(c, g, caractere);
}

std::vector<double> fondus(const ReperesSynchro& r) {
  std::vector<double> f;
  for (const auto& m : r.reperes) f.push_back(m.fondu);
  return f;
}

std::vector<std::size_t> paires(const ReperesSynchro& r) {
  std::vector<std::size_t> p;
  for (const auto& e : r.plan) p.push_back(e.paire);
  return p;
}

const std::vector<LampeSynchro> LAMPES{essai::lampe_libre("a", 0), essai::lampe_libre("b", 1)};

}  // namespace

TEST(Reperes, PairesEtFondusDUnActe) {
  const std::vector<Passage> p{
      {0, 45, S::Calme}, {45, 60, S::Couplet}, {60, 80, S::Refrain}, {80, 100, S::Couplet}, {100, 120, S::Refrain}};
  // The Refrains share pair 1, and the Couplet between them moves on from pair 0 to pair 2. Five
  // passages give six cues because the act does not end in a Fin. The end at 120.0004 comes out as
  // 120.0.
  const ReperesSynchro r = poser_reperes(p, LAMPES, contexte(), false, 120.0004);
  EXPECT_EQ(paires(r), (std::vector<std::size_t>{0, 0, 1, 2, 1}));
  EXPECT_EQ(fondus(r), (std::vector<double>{1.5, 0.5, 0, 0.5, 0, 0.5}));
  ASSERT_EQ(r.reperes.size(), 6u);
  EXPECT_EQ(r.reperes[2].nom, "Refrain");
  EXPECT_EQ(r.reperes[2].scene.at("a").force, 100);
  EXPECT_EQ(r.reperes.back().nom, "Noir");
  EXPECT_EQ(r.reperes.back().t, 120.0);
  EXPECT_TRUE(r.reperes.back().scene.empty());
  // Intensity "douce": loud marks fade in 1 s.
  EXPECT_EQ(fondus(poser_reperes(p, LAMPES, contexte("douce"), false, 120))[2], 1.0);
  // A slow music: the Refrain is set as a Couplet, fades in 0.5 s and keeps its name.
  const ReperesSynchro lente = poser_reperes(p, LAMPES, contexte("normale", "lente"), false, 120);
  EXPECT_EQ(lente.plan[2].sorte, S::Couplet);
  EXPECT_EQ(lente.reperes[2].fondu, 0.5);
  EXPECT_EQ(lente.reperes[2].nom, "Refrain");
  EXPECT_EQ(lente.reperes[2].scene.at("a").force, 70);
}

TEST(Reperes, CoupletsEtMontee) {
  const std::vector<Passage> p{{0, 10, S::Couplet},  {10, 20, S::Calme},   {20, 30, S::Couplet}, {30, 40, S::Fort},
                               {40, 50, S::Couplet}, {50, 55, S::Silence}, {55, 60, S::Montee},  {60, 70, S::Couplet}};
  // Successive Couplets go through pairs 0, 2, 3 and back to 0, leaving 1 to the Fort. The Montee
  // gets 3, the pair of the Couplet before the Silence.
  EXPECT_EQ(paires(poser_reperes(p, LAMPES, contexte(), false, 70)),
            (std::vector<std::size_t>{0, 0, 2, 1, 3, 0, 3, 0}));
}

TEST(Reperes, MorceauDeSoiree) {
  const std::vector<Passage> p{{0, 30, S::Couplet}, {30, 70, S::Fin}};
  // In an evening the first cue starts without a fade, against 1.5 s for an act alone. The Fin
  // keeps lamps lit at 30 instead of going dark, and its fade takes 30 s of its 40 s.
  const ReperesSynchro r = poser_reperes(p, LAMPES, contexte(), true, 70);
  ASSERT_EQ(r.reperes.size(), 2u);
  EXPECT_EQ(r.reperes[0].fondu, 0.0);
  EXPECT_EQ(r.reperes[1].fondu, 30.0);
  const moteur::Reglage& doux = r.reperes[1].scene.at("b");
  EXPECT_EQ(doux.force, 30);
  EXPECT_EQ(doux.couleur, (moteur::Couleur{255, 120, 0, 0}));  // A of pair 0, whatever the rank
  // The same act outside an evening: the end fades to dark, no "Noir" after a Fin.
  const ReperesSynchro seul = poser_reperes(p, LAMPES, contexte(), false, 70);
  ASSERT_EQ(seul.reperes.size(), 2u);
  EXPECT_TRUE(seul.reperes[1].scene.empty());
}

TEST(Reperes, LampesGardeesEtVeilleuse) {
  std::vector<LampeSynchro> lampes = LAMPES;
  lampes[0].reglage = moteur::Reglage{};  // dark in the room's scene
  lampes.push_back(essai::lampe_libre("c"));  // kept, without a setting
  const std::vector<Passage> p{{0, 30, S::Couplet}, {30, 40, S::Refrain}};
  // A lamp left out of the Synchro keeps its own setting in each cue, the closing dark one
  // included. Lamps "b" and "c" have no setting to keep, so they are absent from the scenes.
  const ReperesSynchro r = poser_reperes(p, lampes, contexte("normale", "dansante", {"a", "b", "c"}), false, 40);
  for (const auto& m : r.reperes) {
    ASSERT_EQ(m.scene.size(), 1u);
    EXPECT_EQ(m.scene.at("a"), moteur::Reglage{});
  }
  // Only single hues in a Pause: every lamp gets the dim setting (B of the pair, 15).
  const std::vector<LampeSynchro> teintes{essai::lampe_teinte("t")};
  const ReperesSynchro pause =
      poser_reperes({{0, 20, S::Refrain}, {20, 25, S::Pause}, {25, 40, S::Refrain}}, teintes, contexte(), false, 40);
  EXPECT_EQ(pause.reperes[1].scene.at("t").force, 15);
  EXPECT_EQ(pause.reperes[1].scene.at("t").couleur, (moteur::Couleur{255, 120, 0, 0}));  // B of pair 1
}
