/*
 * Follows detected beats from tempo to grid to musical character, on synthetic analyses. tempo_de
 * estimates the period, and grille_de_temps uses beats and silences to place beat and bar times,
 * or falls back to an even half-second grid when the beats are too few. caractere_de_musique then
 * names the music from the period, or from loudness when the grid is not beaten. preparer_contexte
 * needs both results to decide whether a request for "forte" is granted.
 */
#include "analyse/grille_temps.h"

#include <gtest/gtest.h>

#include "aide_analyses.h"
#include "analyse/contexte_synchro.h"

using namespace analyse;

TEST(Tempo, SoixanteTempsReguliers) {
  struct Cas {
    double ecart, meilleure, divisee, periode;
    const char* caractere;
  };
  // The columns follow the stages of tempo_de. Beats 0.35 s apart first score best at 0.688, near
  // twice the spacing; this is halved to 0.344, then refined to 0.35. Beats 0.7 s apart give the
  // same 0.688, but it is not halved. At 1.2 and 0.25 the period found is about half or twice the
  // spacing and stays unrefined. The last column follows from 60 / periode: 0.588 gives about 102
  // beats a minute, hence "moderee".
  const Cas cas[] = {
      {0.5, 0.498, 0.498, 0.5, "dansante"},  {0.9, 0.883, 0.883, 0.9, "lente"},
      {0.35, 0.688, 0.344, 0.35, "rapide"},  {0.7, 0.688, 0.688, 0.7, "lente"},
      {1.2, 0.588, 0.588, 0.588, "moderee"}, {0.25, 0.498, 0.498, 0.498, "dansante"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ecart);
    const Analyse a = essai::analyse_battue(60 * c.ecart + 1, c.ecart, 60);
    const Tempo t = tempo_de(a, 60);
    EXPECT_NEAR(t.meilleure, c.meilleure, 1e-9);
    EXPECT_NEAR(t.divisee, c.divisee, 1e-9);
    EXPECT_NEAR(t.periode, c.periode, 1e-9);
    const GrilleTemps g = grille_de_temps(a, silences(a));
    EXPECT_TRUE(g.battue);
    EXPECT_NEAR(g.periode, c.periode, 1e-9);
    EXPECT_EQ(caractere_de_musique(a, g), c.caractere);
  }
}

TEST(Grille, SansTempsRegulierLaGrilleDeSecours) {
  for (const std::size_t nombre : {0u, 1u, 15u}) {
    SCOPED_TRACE(nombre);
    const Analyse a = essai::analyse_battue(10.5, 0.5, nombre);
    const GrilleTemps g = grille_de_temps(a, silences(a));
    EXPECT_FALSE(g.battue);
    EXPECT_EQ(g.periode, 0.5);
    // Beats run from 0 to 10.0 in steps of 0.5; the end of the music, 10.5, gets none. Every
    // fourth beat opens a bar, hence a bar every 2 s.
    ASSERT_EQ(g.temps.size(), 21u);
    EXPECT_EQ(g.temps[20], 10.0);
    EXPECT_EQ(g.mesures, (std::vector<double>{0, 2, 4, 6, 8, 10}));
    if (nombre < 2) {
      EXPECT_EQ(g.calage, 0.0);
    }
    ChoixSynchro forte;
    forte.intensite = "forte";
    // Even when asked for, "forte" is refused without a beaten grid.
    EXPECT_FALSE(preparer_contexte(forte, g, caractere_de_musique(a, g)).forte);
  }
  EXPECT_TRUE(grille_reguliere(0.5, 0).empty());
  // An absurd duration must throw before the grid tries to grow to that size.
  EXPECT_THROW(grille_reguliere(0.5, 1e300), std::length_error);
}

TEST(Grille, MarcheDesTemps) {
  // A predicted beat with no detected beat near keeps its time; a tie takes the earlier beat.
  const std::vector<double> temps{0.0, 1.0, 1.45, 1.55, 3.2};
  // The walk starts from the beat at index 1 (1.0 s) with a period of 0.5, so it first predicts
  // 1.5.
  const auto avant = suivre_temps(temps, temps.size(), 1, 0.5, 3.0, +1);
  ASSERT_GE(avant.size(), 2u);
  EXPECT_TRUE(avant[0].sur_temps);
  EXPECT_EQ(avant[0].indice, 2u);  // 1.45 and 1.55 are 0.05 from 1.5
  EXPECT_FALSE(avant[1].sur_temps);
  // The observed interval 0.45 pulls the period to 0.8 × 0.5 + 0.2 × 0.45 = 0.49. The next
  // prediction is thus 1.94, and with neither 1.55 nor 3.2 close enough it stands as it is.
  EXPECT_DOUBLE_EQ(avant[1].t, 1.45 + 0.5 * 0.8 + 0.2 * 0.45);
  // Backward from 0.5000005: the predicted −0.0000005 is placed at 0.
  const std::vector<double> un{0.5000005};
  const auto arriere = suivre_temps(un, 1, 0, 0.5000010, 10, -1);
  ASSERT_EQ(arriere.size(), 1u);
  EXPECT_EQ(arriere[0].t, 0.0);
  EXPECT_FALSE(arriere[0].sur_temps);
}

TEST(Grille, AncreEtPhase) {
  // Strong beats on every fourth beat from the beat at 1.5 s: the bars start there.
  Analyse a = essai::analyse_battue(40, 0.5, 70, 0.0, 120);
  // Index 3 is the beat at 1.5 s. Raising every fourth strength from 120 to 250 makes that phase's
  // sum the largest of the four.
  for (std::size_t i = 3; i < a.forces.size(); i += 4) a.forces[i] = 250;
  const GrilleTemps g = grille_de_temps(a, silences(a));
  ASSERT_TRUE(g.battue);
  ASSERT_FALSE(g.mesures.empty());
  EXPECT_DOUBLE_EQ(g.mesures[0], 1.5);
  EXPECT_DOUBLE_EQ(g.mesures[1], 3.5);
  // Equal sums in every phase: phase 0.
  const Analyse egale = essai::analyse_battue(40, 0.5, 70);
  EXPECT_DOUBLE_EQ(grille_de_temps(egale, {}).mesures[0], 0.0);
}

TEST(Silences, UneSecondeAuMoinsEtBornes) {
  Analyse a = essai::analyse_plate(20);
  essai::poser_niveau(a, 2.0, 2.98, 0);  // 49 frames: not a silence
  essai::poser_niveau(a, 5.0, 6.0, 3);   // 50 frames below 4 % of 100
  essai::poser_niveau(a, 0.0, 1.5, 0);   // from frame 0
  essai::poser_niveau(a, 18.0, 20.0, 0);  // to the end
  // Shortened after the levels are set, so that the last silence, whose frames run to 20.0, must
  // be clipped to the duration.
  a.duree = 19.99;
  const std::vector<Silence> s = silences(a);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0], (Silence{0.0, 1.5}));
  EXPECT_DOUBLE_EQ(s[1].debut, 5.0);
  EXPECT_DOUBLE_EQ(s[1].fin, 6.0);
  EXPECT_DOUBLE_EQ(s[2].debut, 18.0);
  EXPECT_EQ(s[2].fin, 19.99);
}

TEST(Caractere, BornesDesBattements) {
  const Analyse a = essai::analyse_plate(20);
  GrilleTemps g;
  g.battue = true;
  struct Cas {
    double bpm;
    const char* caractere;
  };
  // The bounds are 90, 110 and 140 beats a minute: 90 is already "moderee", and both 110 and 140
  // belong to "dansante".
  for (const Cas& c : {Cas{89.9, "lente"}, Cas{90, "moderee"}, Cas{110, "dansante"}, Cas{140, "dansante"},
                       Cas{140.1, "rapide"}}) {
    g.periode = 60.0 / c.bpm;
    EXPECT_EQ(caractere_de_musique(a, g), c.caractere) << c.bpm;
  }
  g.battue = false;
  EXPECT_EQ(caractere_de_musique(a, g), "moderee");
  // Two peaks in three drop to 29 while the others stay at 100. The mean is still about 53, so
  // only a rule based on the median finds this music quiet.
  Analyse douce = a;
  for (std::size_t i = 0; i < douce.cretes.size(); ++i)
    if (i % 3 != 0) douce.cretes[i] = 29;  // median 29 < 30 % of 100
  EXPECT_EQ(caractere_de_musique(douce, g), "lente");
  ChoixSynchro forte;
  forte.intensite = "forte";
  g.battue = true;
  g.periode = 0.8;
  // The same beaten grid serves both calls, so the character alone decides: slow music refuses
  // "forte".
  EXPECT_FALSE(preparer_contexte(forte, g, "lente").forte);
  EXPECT_TRUE(preparer_contexte(forte, g, "dansante").forte);
}
