// The decoding pass of an analysis over sources held in memory: mixing, peaks, steps, the
// detector's set-up and beat times, progress reports and the memory bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <stdexcept>

#include "aide_analyse.h"
#include "analyse/lecture_analyse.h"

namespace {

using analyse::Analyse;
using std::chrono::milliseconds;
using std::chrono::seconds;

struct Rapports {
  std::vector<std::optional<double>> valeurs;
  analyse::Avancement fonction() {
    return [this](std::optional<double> v) { valeurs.push_back(v); };
  }
};

Analyse lire(SourceEssai source, Rapports* rapports = nullptr) {
  Rapports ignores;
  return analyse::lire_signal(source, (rapports ? rapports : &ignores)->fonction());
}

TEST(PreparerDetection, ValeursDuDetecteurSelonLaFrequence) {
  struct Cas {
    std::uint32_t frequence;
    double coef;
    std::uint64_t pas, refractaire;
  };
  for (const Cas c : {Cas{22050, 0.068760, 512, 6174}, Cas{44100, 0.034992, 1024, 12348},
                      Cas{48000, 0.032195, 1115, 13440}, Cas{0, 1.0, 1, 0}}) {
    const auto d = analyse::preparer_detection(c.frequence);
    EXPECT_NEAR(d.detecteur.coef_passe_bas, c.coef, 5e-7) << c.frequence;
    EXPECT_EQ(d.detecteur.taille_pas, c.pas) << c.frequence;
    EXPECT_EQ(d.detecteur.refractaire, c.refractaire) << c.frequence;
    EXPECT_EQ(d.detecteur.plancher, 1e-5);
    EXPECT_EQ(d.detecteur.ecarts, 1.5);
    EXPECT_EQ(d.detecteur.rapport, 1.3);
    EXPECT_FALSE(d.detecteur.dernier_temps_fort);
  }
}

TEST(LireSignal, MonoPleineEchelleEtPasDe20ms) {
  // 44100 Hz: 882 frames a step; one second gives 50 entries.
  std::vector<std::int16_t> s(44100, 0);
  s[881] = -32768;  // the last frame of step 0
  s[882] = 16384;   // the first of step 1: round(0.5 × 255) = 128 (half away from zero)
  s[44099] = 1;     // round(255 / 32768) = 0
  const Analyse a = lire(SourceEssai(s, 1, 44100));
  ASSERT_EQ(a.cretes.size(), 50u);
  EXPECT_EQ(a.cretes[0], 255);
  EXPECT_EQ(a.cretes[1], 128);
  EXPECT_EQ(a.cretes[49], 0);
  EXPECT_EQ(a.duree, 1.0);
  EXPECT_TRUE(a.temps.empty());
  EXPECT_EQ(a.format, 0u);  // the stamps are the caller's
}

TEST(LireSignal, CanauxMelangesEtTrameIncompleteLaissee) {
  // Stereo: (32767 + -32767) / 2 = 0; (16384 + 16384) / 2 = 0.5; a last lone sample ignored.
  const Analyse a = lire(SourceEssai({32767, -32767, 16384, 16384, -32768}, 2, 100));
  EXPECT_EQ(a.duree, 0.02);
  ASSERT_EQ(a.cretes.size(), 1u);  // floor((2 − 1) × 50 / 100) + 1
  EXPECT_EQ(a.cretes[0], 128);

  // No channel count: one sample a frame. Three channels, in float: a third of full scale.
  EXPECT_EQ(lire(SourceEssai({0, 0, 0}, 0, 150)).duree, 0.02);
  const Analyse trois = lire(SourceEssai({32767, 32767, 32767}, 3, 50));
  EXPECT_EQ(trois.cretes, (std::vector<std::uint8_t>{255}));
  EXPECT_TRUE(lire(SourceEssai({}, 2, 44100)).cretes.empty());
  EXPECT_EQ(lire(SourceEssai({}, 2, 44100)).duree, 0.0);
}

// Each frame's peak taken one by one, as the rule says, against the pass (which rounds
// once per step), on random stereo noise at usual and tiny rates.
TEST(LireSignal, CretesSelonLaRegleTrameParTrame) {
  std::mt19937 g(3);
  std::uniform_int_distribution<int> loi(-32768, 32767);
  for (const std::uint32_t f : {44100u, 22050u, 1000u, 30u}) {
    std::vector<std::int16_t> s(2 * 20000 + 1);
    for (auto& x : s) x = static_cast<std::int16_t>(loi(g) / (1 + static_cast<int>(g() % 64)));
    std::vector<std::uint8_t> attendu;
    for (std::uint64_t trame = 0; 2 * trame + 1 < s.size(); ++trame) {
      const float m = (static_cast<float>(s[2 * trame]) * 0x1p-15f + static_cast<float>(s[2 * trame + 1]) * 0x1p-15f) / 2.0f;
      const std::size_t i = static_cast<std::size_t>(trame * 50 / f);
      if (attendu.size() <= i) attendu.resize(i + 1, 0);
      const double p = std::clamp(std::round(std::fabs(static_cast<double>(m)) * 255.0), 0.0, 255.0);
      attendu[i] = std::max(attendu[i], static_cast<std::uint8_t>(p));
    }
    EXPECT_EQ(lire(SourceEssai(s, 2, f)).cretes, attendu) << f;
  }
}

TEST(LireSignal, NombreDeCretesSelonLesTramesEtLaFrequence) {
  struct Cas {
    std::size_t trames;
    std::uint32_t frequence;
    std::size_t cretes;
  };
  for (const Cas c : {Cas{1, 44100, 1}, Cas{882, 44100, 1}, Cas{883, 44100, 2}, Cas{48000, 48000, 50},
                      Cas{48001, 48000, 51}, Cas{3, 0, 101}, Cas{2, 1, 51}, Cas{7, 30, 11}}) {
    const Analyse a = lire(SourceEssai(std::vector<std::int16_t>(c.trames, 100), 1, c.frequence));
    EXPECT_EQ(a.cretes.size(), c.cretes) << c.trames << " @" << c.frequence;
    // Below 50 Hz each frame has a step of its own; the steps between stay 0.
    if (c.frequence < 50) {
      EXPECT_EQ(static_cast<std::size_t>(std::count_if(a.cretes.begin(), a.cretes.end(), [](auto o) { return o != 0; })),
                c.trames);
    }
  }
  EXPECT_EQ(lire(SourceEssai({1, 1, 1}, 1, 0)).duree, 3.0);  // rate 0 read as 1 Hz
}

TEST(LireSignal, AvancementApresChaqueBlocEtALaFin) {
  Rapports r;
  lire(SourceEssai(std::vector<std::int16_t>(10000, 0), 1, 10000, seconds(2)), &r);
  EXPECT_EQ(r.valeurs, (std::vector<std::optional<double>>{4096 / 20000.0, 8192 / 20000.0, 0.5}));

  // Shorter than a block: exactly one report, at the end.
  r.valeurs.clear();
  lire(SourceEssai(std::vector<std::int16_t>(4095, 0), 1, 4095, seconds(1)), &r);
  EXPECT_EQ(r.valeurs, (std::vector<std::optional<double>>{1.0}));

  // A length shorter than what comes: capped at 1. Stereo: frames, not samples, count.
  r.valeurs.clear();
  lire(SourceEssai(std::vector<std::int16_t>(2 * 8192, 0), 2, 8192, milliseconds(750)), &r);
  EXPECT_EQ(r.valeurs, (std::vector<std::optional<double>>{0.5 / 0.75, 1.0, 1.0}));

  // No length, or a length of 0: no value.
  for (const auto duree : {std::optional<son::Duree>{}, std::optional<son::Duree>{son::Duree{0}}}) {
    r.valeurs.clear();
    lire(SourceEssai(std::vector<std::int16_t>(5000, 0), 1, 44100, duree), &r);
    EXPECT_EQ(r.valeurs, (std::vector<std::optional<double>>{std::nullopt, std::nullopt}));
  }
  // No frame at all: one report.
  r.valeurs.clear();
  lire(SourceEssai({}, 1, 44100, seconds(3)), &r);
  EXPECT_EQ(r.valeurs, (std::vector<std::optional<double>>{0.0}));
}

TEST(LireSignal, SilenceEtSonContinuSansTemps) {
  const Analyse silence = lire(SourceEssai(std::vector<std::int16_t>(44100 * 5, 0), 1, 44100));
  EXPECT_TRUE(silence.temps.empty());
  EXPECT_TRUE(silence.forces.empty());
  EXPECT_EQ(silence.cretes, std::vector<std::uint8_t>(250, 0));

  std::vector<std::int16_t> la(44100 * 5);
  for (std::size_t i = 0; i < la.size(); ++i)
    la[i] = static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * M_PI * 440.0 * i / 44100)));
  const Analyse ton = lire(SourceEssai(la, 1, 44100));
  EXPECT_TRUE(ton.temps.empty());
  EXPECT_NEAR(ton.cretes[100], 125, 1);  // 16000 / 32768 × 255
}

// The clicks found at 120 BPM, at the start of the hop in which they were judged.
TEST(LireSignal, ClicsTrouvesAuxMillisiemesDuPas) {
  for (const std::uint32_t f : {44100u, 48000u, 22050u}) {
    const ClicsEssai c = clics_essai(f, 120, 10.0);
    const Analyse a = lire(SourceEssai(c.echantillons, 1, f));
    const double pas = std::round(512.0 * f / 22050.0) / f;
    ASSERT_FALSE(a.temps.empty()) << f;
    ASSERT_EQ(a.temps.size(), a.forces.size());
    EXPECT_GE(a.temps.front(), f == 48000 ? 0.465 : 0.464);
    std::size_t trouves = 0;
    for (std::size_t i = 0; i < a.temps.size(); ++i) {
      EXPECT_EQ(a.temps[i] * 1000, std::round(a.temps[i] * 1000));
      EXPECT_GE(a.forces[i], 89);
      if (i > 0) {
        EXPECT_GT(a.temps[i], a.temps[i - 1]);
      }
      for (const double d : c.debuts)
        if (a.temps[i] > d - pas - 0.001 && a.temps[i] <= d + pas + 0.001) ++trouves;
    }
    EXPECT_EQ(trouves, a.temps.size()) << f;
    EXPECT_GE(a.temps.size(), c.debuts.size() - 1) << f;  // every click after the warm-up
  }
}

TEST(LireSignal, LesBlocsDeLaSourceNeChangentRien) {
  const ClicsEssai c = clics_essai(44100, 100, 6.0);
  std::vector<std::int16_t> stereo;
  for (const auto s : c.echantillons) {
    stereo.push_back(s);
    stereo.push_back(static_cast<std::int16_t>(s / 3));
  }
  const Analyse reference = lire(SourceEssai(stereo, 2, 44100));
  for (const std::size_t bloc : {1, 3, 4095, 4097, 100000})
    EXPECT_EQ(lire(SourceEssai(stereo, 2, 44100, std::nullopt, bloc)), reference) << bloc;
}

// At 1 Hz each frame adds 50 steps (the bound on a whole file: calcul_analyse_test.cpp).
TEST(LireSignal, FrequenceMinuscule) {
  const Analyse petit = lire(SourceEssai(std::vector<std::int16_t>(1000, 0), 1, 1));
  EXPECT_EQ(petit.cretes.size(), 49951u);
}

TEST(LireSignal, UnePanneDeLaSourceRemonte) {
  SourceEssai s(std::vector<std::int16_t>(50000, 0), 1, 44100);
  s.panne_apres = 20000;
  Rapports r;
  EXPECT_THROW(analyse::lire_signal(s, r.fonction()), std::runtime_error);
}

}  // namespace
