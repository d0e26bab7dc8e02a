// The beat detector against its rules: its two tables, the four beat tests in their order
// (floor, spread, refractory gap, ratio), warm-up and ring, and on a click track the beats
// found whatever the block sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "donnees/choix_rythme.h"
#include "son/detecteur_temps.h"
#include "signaux.h"

using namespace son;

namespace {

constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();

// A detector at rate 0 (taken as 1 Hz): one sample per hop and a filter that follows its input
// exactly, so a sample x makes a hop of filtered and raw energy x².
DetecteurTemps detecteur_un_par_pas(ParametresDetecteur p = parametres_detecteur(5), double plancher_unite = plancher_micro) {
  return creer_detecteur(0, p.ecarts, p.rapport, p.plancher_relatif * plancher_unite);
}

// Fills the history as if these filtered energies had been judged, oldest first.
void poser_historique(DetecteurTemps& d, const std::vector<double>& energies) {
  for (double c : energies) {
    d.historique[d.position] = c;
    d.position = (d.position + 1) % pas_historique;
    d.nombre = std::min<std::uint64_t>(d.nombre + 1, pas_historique);
  }
}

// One hop of filtered energy c at rate 0 (its sample is √c).
JugementPas pas_d_energie(DetecteurTemps& d, double c) {
  auto j = ajouter_echantillon(d, static_cast<float>(std::sqrt(c)));
  EXPECT_TRUE(j.has_value());
  return j.value_or(JugementPas{});
}

// Hops at the start of which the detector found a beat, over the whole signal in blocks.
std::vector<std::uint64_t> temps_forts(DetecteurTemps d, const std::vector<float>& s, std::size_t bloc) {
  std::vector<std::uint64_t> fins;
  for (std::size_t debut = 0; debut < s.size(); debut += bloc) {
    std::span<const float> b(s.data() + debut, std::min(bloc, s.size() - debut));
    ajouter_bloc(d, b, [&](std::size_t, const JugementPas& j) {
      if (j.temps_fort) fins.push_back(d.echantillons_vus);
    });
  }
  return fins;
}

// Ends a hop whose filtered energy is c and raw energy e (sums set directly: exact values).
JugementPas juger(DetecteurTemps& d, double c, double e) {
  d.somme_basse = c * static_cast<double>(d.taille_pas);
  d.somme_pleine = e * static_cast<double>(d.taille_pas);
  d.echantillons_vus += d.taille_pas - d.dans_pas;
  return juger_temps_fort(d);
}

std::vector<double> historique_moyenne_1_ecart_01() {
  std::vector<double> h;
  for (int i = 0; i < 30; ++i) h.push_back(i % 2 ? 0.9 : 1.1);
  return h;
}

}  // namespace

TEST(DetecteurTemps, PasTypiquesDuTableau) {
  struct Cas { std::uint32_t f; double coef; std::uint64_t pas, refractaire; double duree43, duree20; };
  const Cas cas[] = {
      {22050, 0.06876, 512, 6174, 0.998, 0.464},
      {44100, 0.03499, 1024, 12348, 0.998, 0.464},
      {48000, 0.03220, 1115, 13440, 0.999, 0.465},
      {96000, 0.01623, 2229, 26880, 0.998, 0.464},
  };
  for (const Cas& c : cas) {
    DetecteurTemps d = creer_detecteur(c.f, 1.5, 1.3, 1e-5);
    EXPECT_NEAR(d.coef_passe_bas, c.coef, 0.000005) << c.f;
    EXPECT_EQ(d.taille_pas, c.pas) << c.f;
    EXPECT_EQ(d.refractaire, c.refractaire) << c.f;
    EXPECT_NEAR(43.0 * static_cast<double>(d.taille_pas) / c.f, c.duree43, 0.0005) << c.f;
    EXPECT_NEAR(20.0 * static_cast<double>(d.taille_pas) / c.f, c.duree20, 0.0005) << c.f;
    EXPECT_EQ(d.nombre, 0u);
    EXPECT_EQ(d.echantillons_vus, 0u);
    EXPECT_FALSE(d.dernier_temps_fort.has_value());
    EXPECT_EQ(d.ecarts, 1.5);
    EXPECT_EQ(d.rapport, 1.3);
    EXPECT_EQ(d.plancher, 1e-5);
  }
}

TEST(DetecteurTemps, TableDesSensibilites) {
  struct Cas { int s; double ecarts, rapport, plancher; };
  const Cas cas[] = {
      {1, 3.375, 1.675, 5.0625},   {2, 3.0, 1.6, 4.0},          {3, 2.325, 1.465, 2.4025},
      {4, 1.995, 1.399, 1.7689},   {5, 1.5, 1.3, 1.0},          {6, 1.2, 1.24, 0.64},
      {7, 0.96, 1.192, 0.4096},    {8, 0.768, 1.1536, 0.262144}, {9, 0.6144, 1.12288, 0.16777216},
      {10, 0.49152, 1.098304, 0.1073741824},
  };
  for (const Cas& c : cas) {
    ParametresDetecteur p = parametres_detecteur(static_cast<double>(c.s));
    EXPECT_DOUBLE_EQ(p.ecarts, c.ecarts) << c.s;
    EXPECT_DOUBLE_EQ(p.rapport, c.rapport) << c.s;
    EXPECT_DOUBLE_EQ(p.plancher_relatif, c.plancher) << c.s;
  }
  // Sensitivity 5, the analysis's thresholds, exactly.
  EXPECT_EQ(parametres_detecteur(std::nullopt), (ParametresDetecteur{1.5, 1.3, 1.0}));
}

TEST(DetecteurTemps, SensibiliteBornee) {
  struct Cas { std::optional<double> s; int attendu; };
  const Cas cas[] = {
      {std::nullopt, 5}, {nan_, 5}, {std::numeric_limits<double>::infinity(), 5},
      {-std::numeric_limits<double>::infinity(), 5}, {0.0, 1}, {-3.0, 1}, {10.4, 10}, {2.5, 3},
      {11.0, 10}, {1.49, 1}, {4.5, 5}, {7.0, 7},
  };
  for (const Cas& c : cas) EXPECT_EQ(donnees::sensibilite_bornee(c.s), c.attendu) << (c.s ? *c.s : -999);
  EXPECT_EQ(plancher_entree(Entree::micro), 0.00001);
  EXPECT_EQ(plancher_entree(Entree::sortie), 0.000000001);
}

TEST(DetecteurTemps, FrequenceZeroCommeUnHertz) {
  DetecteurTemps d = creer_detecteur(0, 1.5, 1.3, 0);
  EXPECT_EQ(d.taille_pas, 1u);
  EXPECT_EQ(d.refractaire, 0u);
  EXPECT_EQ(d.coef_passe_bas, 1.0);
  for (float x : {0.5f, -0.25f, 0.75f}) {
    auto j = ajouter_echantillon(d, x);
    ASSERT_TRUE(j.has_value());  // every sample ends a hop
    EXPECT_EQ(d.passe_bas, static_cast<double>(x));  // the filter follows exactly
    EXPECT_EQ(j->energie, static_cast<double>(x) * x);
  }
}

TEST(DetecteurTemps, EchantillonNonFiniCompteCommeSilence) {
  for (float x : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()}) {
    DetecteurTemps d = creer_detecteur(44100, 1.5, 1.3, 1e-5);
    EXPECT_FALSE(ajouter_echantillon(d, x).has_value());
    EXPECT_EQ(d.somme_basse, 0.0);
    EXPECT_EQ(d.somme_pleine, 0.0);
    EXPECT_EQ(d.passe_bas, 0.0);
    EXPECT_EQ(d.dans_pas, 1u);
    EXPECT_EQ(d.echantillons_vus, 1u);
  }
}

TEST(DetecteurTemps, SilenceNumeriqueJamaisUnTemps) {
  // Even with no floor, a quiet history and a filter still ringing from an earlier sound
  // (its filtered energy far above the mean), an all-zero hop has e = 0: not above the floor.
  DetecteurTemps d = creer_detecteur(44100, 0, 0, 0);
  poser_historique(d, std::vector<double>(43, 1e-12));
  d.passe_bas = 1.0;
  std::optional<JugementPas> j;
  for (std::uint64_t i = 0; i < d.taille_pas; ++i) j = ajouter_echantillon(d, 0.0f);
  ASSERT_TRUE(j.has_value());
  EXPECT_EQ(j->energie, 0.0);
  EXPECT_FALSE(j->temps_fort);
  EXPECT_GT(d.historique[0], 1e-6);  // its filtered energy stood out and was recorded
}

TEST(DetecteurTemps, EnergiesEgalesPasDeTemps) {
  DetecteurTemps d = creer_detecteur(0, 0, 0, 0);  // every other test as loose as it gets
  for (int i = 0; i < 60; ++i) EXPECT_FALSE(pas_d_energie(d, 0.25).temps_fort) << i;
}

TEST(DetecteurTemps, RodageDeVingtPas) {
  // A loud hop after 19 quiet ones: no beat; after 20 quiet ones: a beat.
  for (int calmes : {19, 20}) {
    DetecteurTemps d = detecteur_un_par_pas();
    for (int i = 0; i < calmes; ++i) EXPECT_FALSE(pas_d_energie(d, i % 2 ? 0.0009 : 0.0011).temps_fort);
    JugementPas j = pas_d_energie(d, 0.5);
    EXPECT_EQ(j.temps_fort, calmes == 20) << calmes;
  }
}

TEST(DetecteurTemps, QuatreConditionsDansLOrdre) {
  // History mean 1, spread 0.1 (0.9 and 1.1 alternating), sensitivity 5: ecarts 1.5, rapport 1.3.
  struct Cas { const char* nom; double c, e, plancher; bool attendu; };
  const Cas cas[] = {
      {"au-dessus de tout", 2.0, 1.0, 1e-5, true},
      {"energie brute egale au plancher (strict)", 2.0, 1e-5, 1e-5, false},
      {"energie brute NaN", 2.0, nan_, 1e-5, false},
      {"sous moyenne + 1,5 ecart", 1.149, 1.0, 1e-5, false},
      {"ecart franchi mais rapport 1,3 non", 1.29, 1.0, 1e-5, false},
      {"juste au-dessus du rapport", 1.3001, 1.0, 1e-5, true},
      {"energie filtree NaN", nan_, 1.0, 1e-5, false},
  };
  for (const Cas& c : cas) {
    DetecteurTemps d = creer_detecteur(44100, 1.5, 1.3, c.plancher);
    poser_historique(d, historique_moyenne_1_ecart_01());
    JugementPas j = juger(d, c.c, c.e);
    EXPECT_EQ(j.temps_fort, c.attendu) << c.nom;
    EXPECT_EQ(d.dernier_temps_fort.has_value(), c.attendu) << c.nom;
    if (!std::isnan(c.e)) {
      EXPECT_EQ(j.energie, c.e) << c.nom;
    }
  }
}

TEST(DetecteurTemps, ForceBornee) {
  struct Cas { double c; double force; };
  // (c/m - 1)/2 clamped to [0.35, 1]: 4 times the mean gives 1.5 -> 1; just above 1.3 -> 0.35.
  for (Cas c : {Cas{4.0, 1.0}, Cas{1.31, 0.35}, Cas{2.4, 0.7}, Cas{3.0, 1.0}}) {
    DetecteurTemps d = creer_detecteur(44100, 1.5, 1.3, 1e-5);
    poser_historique(d, historique_moyenne_1_ecart_01());
    JugementPas j = juger(d, c.c, 1.0);
    ASSERT_TRUE(j.temps_fort) << c.c;
    EXPECT_NEAR(j.force, c.force, 1e-12) << c.c;
  }
  // A mean of 0 gives c/m = +inf: force 1.
  DetecteurTemps d = creer_detecteur(44100, 1.5, 1.3, 1e-5);
  poser_historique(d, std::vector<double>(25, 0.0));
  JugementPas j = juger(d, 1e-3, 1e-3);
  ASSERT_TRUE(j.temps_fort);
  EXPECT_EQ(j.force, 1.0);
}

TEST(DetecteurTemps, ReglagesRemplacesEnCoursGardentLHistorique) {
  DetecteurTemps d = creer_detecteur(44100, 1.5, 1.3, 1e-5);
  poser_historique(d, historique_moyenne_1_ecart_01());
  d.rapport = 1.5;  // now 1.4 is no longer enough
  EXPECT_FALSE(juger(d, 1.4, 1.0).temps_fort);
  EXPECT_EQ(d.nombre, 31u);
  d.rapport = 1.3;
  EXPECT_TRUE(juger(d, 1.6, 1.0).temps_fort);
}

TEST(DetecteurTemps, EcartRefractaireEnPasEntiers) {
  // At 44100 Hz a hop is 1024 samples and the gap 12348: 12 hops (12288) are too few, 13 enough.
  struct Cas { int ecart; bool second; };
  for (Cas c : {Cas{5, false}, Cas{12, false}, Cas{13, true}, Cas{20, true}}) {
    DetecteurTemps d = creer_detecteur(44100, 1.5, 1.3, 1e-5);
    poser_historique(d, historique_moyenne_1_ecart_01());
    ASSERT_TRUE(juger(d, 50.0, 1.0).temps_fort);  // the first: no earlier beat to be near
    for (int i = 1; i < c.ecart; ++i) juger(d, 1.0, 1.0);
    EXPECT_EQ(juger(d, 50.0, 1.0).temps_fort, c.second) << c.ecart;
  }
}

TEST(DetecteurTemps, AnneauDeQuaranteTroisPas) {
  DetecteurTemps d = detecteur_un_par_pas();
  for (int i = 0; i < 43; ++i) pas_d_energie(d, 0.01 * (i + 1));
  EXPECT_EQ(d.nombre, 43u);
  EXPECT_EQ(d.position, 0u);
  pas_d_energie(d, 0.5);
  EXPECT_EQ(d.nombre, 43u);
  EXPECT_EQ(d.position, 1u);
  EXPECT_NEAR(d.historique[0], 0.5, 1e-6);  // the oldest (0.01) overwritten
  EXPECT_NEAR(d.historique[1], 0.02, 1e-6);
}

TEST(DetecteurTemps, UnPasPeutChevaucherDeuxBlocs) {
  DetecteurTemps d = creer_detecteur(44100, 1.5, 1.3, 1e-5);
  std::vector<float> a(1000, 0.1f), b(100, 0.1f);
  int pas = 0;
  std::size_t ou = 0;
  ajouter_bloc(d, a, [&](std::size_t, const JugementPas&) { ++pas; });
  EXPECT_EQ(pas, 0);
  ajouter_bloc(d, b, [&](std::size_t i, const JugementPas& j) { ++pas; ou = i; EXPECT_NEAR(j.energie, 0.01, 1e-9); });
  EXPECT_EQ(pas, 1);
  EXPECT_EQ(ou, 23u);  // the 1024th sample is the 24th of the second block
}

TEST(DetecteurTemps, MemesTempsQuelsQueSoientLesBlocs) {
  essai_son::PisteClics p = essai_son::piste_clics(44100, 40);
  ParametresDetecteur r = parametres_detecteur(5);
  DetecteurTemps d = creer_detecteur(44100, r.ecarts, r.rapport, r.plancher_relatif * plancher_sortie);
  auto un = temps_forts(d, p.echantillons, 1);
  EXPECT_GE(un.size(), 35u);
  EXPECT_EQ(temps_forts(d, p.echantillons, 441), un);
  EXPECT_EQ(temps_forts(d, p.echantillons, 4096), un);
  EXPECT_EQ(temps_forts(d, p.echantillons, 1000003), un);
}

// The recipe's click track at 120 BPM over a -40 dB pink bed, sensitivity 5: after the
// warm-up, at least 98 % of the clicks found and 98 % of the beats on a click, within ±30 ms.
// A beat's moment is the middle of its hop.
TEST(DetecteurTemps, PisteDeClicsRappelEtPrecision) {
  struct Cas { std::uint32_t f; Entree entree; };
  for (Cas c : {Cas{44100, Entree::sortie}, Cas{44100, Entree::micro}, Cas{48000, Entree::sortie}}) {
    essai_son::PisteClics p = essai_son::piste_clics(c.f, 120);
    ParametresDetecteur r = parametres_detecteur(5);
    DetecteurTemps d = creer_detecteur(c.f, r.ecarts, r.rapport, r.plancher_relatif * plancher_entree(c.entree));
    const double demi_pas = static_cast<double>(d.taille_pas) / 2.0;
    std::vector<double> temps;
    for (std::uint64_t fin : temps_forts(d, p.echantillons, 512))
      temps.push_back((static_cast<double>(fin) - demi_pas) / c.f);
    const double rodage = 1.0;
    int clics = 0, trouves = 0, temps_apres = 0, justes = 0;
    double pire = 0;
    for (double debut : p.debuts) {
      if (debut < rodage) continue;
      ++clics;
      for (double t : temps)
        if (std::abs(t - debut) <= 0.030) { ++trouves; pire = std::max(pire, std::abs(t - debut)); break; }
    }
    for (double t : temps) {
      if (t < rodage) continue;
      ++temps_apres;
      for (double debut : p.debuts)
        if (std::abs(t - debut) <= 0.030) { ++justes; break; }
    }
    ASSERT_GT(clics, 100);
    EXPECT_GE(trouves, 0.98 * clics) << c.f << " rappel " << trouves << "/" << clics;
    EXPECT_GE(justes, 0.98 * temps_apres) << c.f << " precision " << justes << "/" << temps_apres;
    std::printf("%u Hz: rappel %d/%d, precision %d/%d, pire ecart %.1f ms\n", c.f, trouves, clics, justes,
                temps_apres, pire * 1000);
  }
}
