/*
 * Checks how a level curve sampled every half second is cut into named passages of a piece. The
 * first cases take the pieces alone: centiles, means, and the editing of a passage list in place.
 * The later ones run the whole chain on made-up analyses, where the silences feed the beat grid
 * and the grid feeds the cutting. Passages are compared by start, end and kind, with times in
 * seconds.
 */
#include "analyse/passages.h"

#include <gtest/gtest.h>

#include "aide_analyses.h"

using namespace analyse;
using S = SortePassage;

TEST(Passages, Centiles) {
  EXPECT_EQ(normaliser_par_centiles({3.0}), (std::vector<double>{0.5}));
  EXPECT_TRUE(normaliser_par_centiles({}).empty());
  std::vector<double> v;
  for (int i = 11; i >= 1; --i) v.push_back(i);
  // The score is the rank over n - 1, whatever the input order: among 11 values, 6 has five below
  // it and gets 5 / 10.
  const std::vector<double> r = normaliser_par_centiles(v);
  EXPECT_EQ(r[10], 0.0);  // 1
  EXPECT_EQ(r[5], 0.5);   // 6
  EXPECT_EQ(r[0], 1.0);   // 11
  // Equal values share their mean rank: 0, 1 and 2 average 1, and 1 / 2 gives 0.5.
  EXPECT_EQ(normaliser_par_centiles({2, 2, 2}), (std::vector<double>{0.5, 0.5, 0.5}));
}

TEST(Passages, MoyennesEtCourbes) {
  std::vector<float> c(40);
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<float>(i);
  EXPECT_EQ(moyenne_sur(c, 10.1, 10.2), 20.0);  // no sample centred: the one of [10.0, 10.5)
  EXPECT_EQ(moyenne_sur(c, 1.0, 2.0), 2.5);     // samples 2 and 3
  EXPECT_EQ(moyenne_sur(c, -5.0, -4.0), 0.0);
  // The window is cut at the ends, so the first mean is (1 + 2) / 2, without a padded third value.
  EXPECT_EQ(moyenne_glissante({1, 2, 3, 4}, 1), (std::vector<double>{1.5, 2, 3, 3.5}));
  Analyse a = essai::analyse_plate(10.25, 0);
  a.cretes[0] = 50;
  const std::vector<double> e = energie_par_demi_seconde(a);
  ASSERT_EQ(e.size(), 21u);  // ⌈20.5⌉
  EXPECT_EQ(e[0], 2.0);
  EXPECT_EQ(e[20], 0.0);     // past the peaks
  EXPECT_THROW(nombre_de_demi_secondes(1e300), std::length_error);
  EXPECT_EQ(nombre_de_demi_secondes(-3), 0u);
}

TEST(Passages, AbsorberEtPoser) {
  // C: 0.2 over [0, 10), 0.5 over [10, 11), 0.6 over [11, 30).
  std::vector<float> c(60, 0.6f);
  for (std::size_t i = 0; i < 20; ++i) c[i] = 0.2f;
  c[20] = c[21] = 0.5f;
  std::vector<Passage> p{{0, 10, S::Calme}, {10, 11, S::Couplet}, {11, 30, S::Fort}};
  // The Couplet lasts 1 s, under the 3.8 s minimum. Its level 0.5 is 0.1 from the Fort and 0.3
  // from the Calme, so the Fort takes it and now starts at 10.
  absorber_courts(p, c, 3.8);
  EXPECT_EQ(p, (std::vector<Passage>{{0, 10, S::Calme}, {10, 30, S::Fort}}));
  // On a tie the passage before takes it.
  c[20] = c[21] = 0.4f;
  p = {{0, 10, S::Calme}, {10, 11, S::Couplet}, {11, 30, S::Fort}};
  for (std::size_t i = 22; i < 60; ++i) c[i] = 0.6f;
  for (std::size_t i = 0; i < 20; ++i) c[i] = 0.2f;
  absorber_courts(p, c, 3.8);
  EXPECT_EQ(p.front(), (Passage{0, 11, S::Calme}));
  // Silence and Fin are never absorbed and never absorb.
  p = {{0, 10, S::Calme}, {10, 12, S::Silence}, {12, 13, S::Couplet}, {13, 15, S::Fin}};
  absorber_courts(p, c, 4);
  EXPECT_EQ(p.size(), 4u);

  p = {{0, 10, S::Couplet}, {10, 20, S::Fort}};
  // The new passage overwrites what it covers: the Couplet is trimmed to end at 8 and the Fort to
  // start at 12.
  poser_passage(p, 8, 12, S::Silence);
  EXPECT_EQ(p, (std::vector<Passage>{{0, 8, S::Couplet}, {8, 12, S::Silence}, {12, 20, S::Fort}}));
  fusionner_pareils(p);
  EXPECT_EQ(p.size(), 3u);
}

TEST(Passages, SansTempsUnSeulCouplet) {
  const Analyse a = essai::analyse_plate(60);
  const GrilleTemps g = grille_de_temps(a, silences(a));
  EXPECT_EQ(decouper_passages(a, g, 0), (std::vector<Passage>{{0, 60, S::Couplet}}));
}

TEST(Passages, FinQuiSEteint) {
  Analyse a = essai::analyse_plate(60, 200);
  essai::poser_niveau(a, 50, 60, 10);
  const GrilleTemps g = grille_de_temps(a, silences(a));
  const std::vector<Passage> p = decouper_passages(a, g, 0);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.back(), (Passage{49.5, 60, S::Fin}));
  // The level rising again by more than 10 % of the peak: no Fin.
  essai::poser_niveau(a, 55, 55.5, 120);
  EXPECT_NE(decouper_passages(a, grille_de_temps(a, silences(a)), 0).back().sorte, S::Fin);
}

TEST(Passages, IntroRefrainsEtFin) {
  Analyse a = essai::analyse_plate(170, 50);
  essai::poser_niveau(a, 40, 80, 250);
  essai::poser_niveau(a, 120, 160, 250);
  const std::vector<Passage> p = decouper_passages(a, grille_de_temps(a, silences(a)), 0);
  std::vector<S> sortes;
  for (const Passage& x : p) sortes.push_back(x.sorte);
  // The same low level of 50 gets three names by its place: Intro before the first Refrain, Calme
  // between the two, Fin after the last.
  EXPECT_EQ(sortes, (std::vector<S>{S::Intro, S::Refrain, S::Calme, S::Refrain, S::Fin}));
  EXPECT_EQ(p.front().debut, 0.0);
  EXPECT_NEAR(p[1].debut, 40, 4);
  for (std::size_t i = 1; i < p.size(); ++i) EXPECT_EQ(p[i].debut, p[i - 1].fin);
  EXPECT_EQ(p.back().fin, 170.0);
}
