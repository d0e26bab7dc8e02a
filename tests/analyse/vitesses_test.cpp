#include "analyse/vitesses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "aide_analyses.h"

using namespace analyse;
using moteur::Dessin;
using moteur::Effet;

namespace {
// Compared as the 32-bit values the answers carry.
void attendu(float obtenu, float voulu) { EXPECT_EQ(obtenu, voulu); }
}  // namespace

TEST(Vitesses, ExemplesDesGrades) {
  // A beat of 0.5 s (bar 2 s) and of 1.05 s (bar 4.2 s).
  attendu(vitesse_d_effet_proche(Effet::respire, 4), 7.1363635f);
  attendu(vitesse_de_dessin_proche(Dessin::vague, 4), 4.4615383f);
  attendu(vitesse_de_dessin_proche(Dessin::chenille, 2), 6.0f);
  attendu(vitesse_de_mouvement_proche(8), 6.142857f);
  attendu(vitesse_de_mouvement_proche(4), 8.714286f);
  attendu(vitesse_d_effet_proche(Effet::respire, 8.4), 2.6363637f);
  EXPECT_FALSE(vitesse_de_dessin(Dessin::vague, 8.4).has_value());
  attendu(vitesse_de_dessin_proche(Dessin::vague, 8.4), 4.1153846f);
  attendu(vitesse_de_dessin_proche(Dessin::chenille, 4.2), 5.75f);
  attendu(vitesse_de_mouvement_proche(16.8), 5.885714f);
  attendu(*vitesse_d_effet(Effet::respire, 5.6), 5.5f);
  attendu(*vitesse_de_dessin(Dessin::gouttes, 1.2), 1.0f);
  attendu(*vitesse_de_dessin(Dessin::gouttes, 0.15), 10.0f);
  // A clignote over 4 s fails at 4, 4, 2 and 8 s and fits at 1 s.
  attendu(vitesse_d_effet_proche(Effet::clignote, 4), *vitesse_d_effet(Effet::clignote, 1));
}

TEST(Vitesses, ToleranceEtCasSansGrade) {
  attendu(*vitesse_d_effet(Effet::respire, 10.000005), 1.0f);
  EXPECT_FALSE(vitesse_d_effet(Effet::respire, 10.00002).has_value());
  attendu(*vitesse_de_dessin(Dessin::gouttes, 0.1499995), 10.0f);
  EXPECT_FALSE(vitesse_de_dessin(Dessin::gouttes, 0.149998).has_value());
  for (const Effet e : {Effet::bougie, Effet::orage, Effet::fixe}) {
    EXPECT_FALSE(vitesse_d_effet(e, 2).has_value());
    attendu(vitesse_d_effet_proche(e, 2), 4.0f);
  }
  EXPECT_FALSE(vitesse_de_dessin(Dessin::uni, 2).has_value());
  attendu(vitesse_de_dessin_proche(Dessin::uni, 2), 4.0f);
  for (const double t : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
    attendu(vitesse_d_effet_proche(Effet::respire, t), 4.0f);
    attendu(vitesse_de_dessin_proche(Dessin::vague, t), 4.0f);
    attendu(vitesse_de_mouvement_proche(t), 4.0f);
  }
}

TEST(ReglageDePassage, PointageEtFamilles) {
  LampeSynchro l = essai::lampe_orientable("o");
  EXPECT_EQ(pointage_de_scene(l), (std::pair{0.5f, 0.5f}));
  l.reglage = moteur::Reglage{};
  l.reglage->x = 1.7f;
  l.reglage->y = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(pointage_de_scene(l), (std::pair{1.0f, 0.5f}));

  ContexteSynchro c;
  c.mesure = 2;
  const PaireCouleurs p{{1, 0, 0, 0}, {2, 0, 0, 0}};
  // Couplet: a couleur lamp of odd rank shows B at 70, of even rank A.
  const auto impaire = reglage_de_passage(essai::lampe_libre("a", 1), SortePassage::Couplet, p, c);
  EXPECT_EQ(impaire->couleur, p.b);
  EXPECT_EQ(impaire->force, 70);
  EXPECT_EQ(reglage_de_passage(essai::lampe_libre("b", 0), SortePassage::Couplet, p, c)->couleur, p.a);
  // Intro of an aimable lamp without movements: still, but its speed and size kept.
  c.choix.mouvements = false;
  for (const bool lente : {false, true}) {
    c.lente = lente;
    const auto r = reglage_de_passage(l, SortePassage::Intro, p, c);
    EXPECT_EQ(r->mouvement, moteur::Mouvement::immobile);
    EXPECT_EQ(r->vitesseMouvement, lente ? 1.0f : 1.5f);
    EXPECT_EQ(r->ampleur, 0.3f);
    EXPECT_EQ(r->x, 1.0f);
  }
  // A single hue in a Pause, and any lamp from Silence on: none.
  EXPECT_FALSE(reglage_de_passage(essai::lampe_teinte("t"), SortePassage::Pause, p, c).has_value());
  for (const SortePassage s : {SortePassage::Silence, SortePassage::Fin})
    EXPECT_FALSE(reglage_de_passage(essai::lampe_libre("a"), s, p, c).has_value());
  // Multizone in a Fort: B at 100, chasing once a bar.
  const auto z = reglage_de_passage(essai::lampe_zones("z"), SortePassage::Refrain, p, c);
  EXPECT_EQ(z->couleur, p.b);
  EXPECT_EQ(z->dessin, moteur::Dessin::chenille);
  EXPECT_EQ(z->vitesse, 6.0f);
}
