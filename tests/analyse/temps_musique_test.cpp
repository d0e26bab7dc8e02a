// The beats an analysis finds in music files made by the test: sox click tracks at several
// tempi and rates, the same music as FLAC, MP3 and M4A, and the real beat peers (aubioonset,
// aubio tempo) on click tracks over a noise bed and on a small mix.
#include <gtest/gtest.h>

#include <cmath>

#include "aide_analyse.h"
#include "analyse/calcul_analyse.h"

namespace {

namespace fs = std::filesystem;
using analyse::Analyse;

constexpr double APRES_RODAGE = 0.5;  // no beat can be found in the detector's first 20 hops

Analyse analyser(const fs::path& chemin) {
  auto issue = analyse::calculer_analyse(chemin, [](std::optional<double>) {});
  if (const std::string* refus = son::texte_echec(issue)) {
    ADD_FAILURE() << *refus;
    return {};
  }
  return std::get<Analyse>(issue);
}

double periode(const Analyse& a) {
  if (a.temps.size() < 2) return 0;
  return (a.temps.back() - a.temps.front()) / static_cast<double>(a.temps.size() - 1);
}

TEST(TempsMusique, PistesDeClicsAPlusieursTempos) {
  struct Cas {
    std::uint32_t frequence;
    double bpm;
  };
  for (const Cas c : {Cas{44100, 85}, Cas{44100, 100}, Cas{44100, 125}, Cas{44100, 150}, Cas{48000, 125}}) {
    DossierTemporaire d;
    const fs::path f = d.chemin() / "clics.wav";
    const auto clics = faire_clics_sox(f, c.frequence, c.bpm, static_cast<int>(c.bpm / 3));  // 20 s
    ASSERT_FALSE(clics.empty());
    const Analyse a = analyser(f);
    const Accord ac = accord(clics, a.temps, 0.030, APRES_RODAGE);
    EXPECT_GE(ac.rappel, 0.98) << c.bpm << " BPM at " << c.frequence;
    EXPECT_GE(ac.precision, 0.98) << c.bpm << " BPM at " << c.frequence;
    EXPECT_NEAR(periode(a), 60.0 / c.bpm, 0.005 * 60.0 / c.bpm) << c.bpm << " BPM at " << c.frequence;
    ASSERT_FALSE(a.temps.empty());
    EXPECT_GE(a.temps.front(), c.frequence == 48000 ? 0.465 : 0.464);
  }
}

TEST(TempsMusique, SilenceEtSonContinu) {
  DossierTemporaire d;
  const fs::path silence = d.chemin() / "silence.wav", ton = d.chemin() / "ton.wav";
  ASSERT_TRUE(executer("sox -D -r 44100 -n -c 2 -b 16 " + guillemets(silence.string()) + " trim 0 10"));
  ASSERT_TRUE(executer("sox -D -r 44100 -n -c 2 -b 16 " + guillemets(ton.string()) + " synth 10 sine 200 vol 0.7"));
  EXPECT_TRUE(analyser(silence).temps.empty());
  const Analyse a = analyser(ton);
  EXPECT_TRUE(a.temps.empty());
  EXPECT_TRUE(a.forces.empty());
  EXPECT_EQ(a.cretes[250], 178);  // 0.7 × 255
}

// The same music in every format: FLAC is lossless, so everything is equal; lossy MP3 and
// AAC find the same beats within 30 ms.
TEST(TempsMusique, LesFormatsDonnentLesMemesTemps) {
  DossierTemporaire d;
  const fs::path wav = d.chemin() / "clics.wav";
  const auto clics = faire_clics_sox(wav, 44100, 100, 34, -40);
  ASSERT_FALSE(clics.empty());
  const std::string w = guillemets(wav.string());
  const std::string flac = guillemets((d.chemin() / "clics.flac").string());
  const std::string mp3 = guillemets((d.chemin() / "clics.mp3").string());
  const std::string m4a = guillemets((d.chemin() / "clics.m4a").string());
  ASSERT_TRUE(executer("flac -s -f -o " + flac + " " + w));
  ASSERT_TRUE(executer("lame --quiet -b 192 " + w + " " + mp3));
  ASSERT_TRUE(executer("ffmpeg -v error -y -i " + w + " -c:a aac -b:a 192k " + m4a));

  const Analyse reference = analyser(wav);
  ASSERT_GE(reference.temps.size(), 30u);
  const Analyse de_flac = analyser(d.chemin() / "clics.flac");
  EXPECT_EQ(de_flac.duree, reference.duree);
  EXPECT_EQ(de_flac.cretes, reference.cretes);
  EXPECT_EQ(de_flac.temps, reference.temps);
  EXPECT_EQ(de_flac.forces, reference.forces);
  for (const char* nom : {"clics.mp3", "clics.m4a"}) {
    const Analyse a = analyser(d.chemin() / nom);
    EXPECT_GE(accord(reference.temps, a.temps, 0.030, 0).f(), 0.98) << nom;
    EXPECT_NEAR(a.duree, reference.duree, 0.05) << nom;
  }
}

// Our beats against the onsets aubio finds with the same 0.28 s minimum gap, and our beat
// period against aubio's tempo (or its double or half).
void comparer_a_aubio(const fs::path& f, double depuis) {
  const Analyse a = analyser(f);
  const auto onsets = temps_lus(sortie_de("aubioonset -M 0.28 -i " + guillemets(f.string())));
  ASSERT_FALSE(onsets.empty());
  EXPECT_GE(accord(onsets, a.temps, 0.050, depuis).f(), 0.95) << f;

  const auto tempo = temps_lus(sortie_de("aubio tempo " + guillemets(f.string())));
  ASSERT_EQ(tempo.size(), 1u);
  const double notre_bpm = 60.0 / periode(a);
  bool proche = false;
  for (const double k : {1.0, 2.0, 0.5})
    proche = proche || std::fabs(tempo[0] - k * notre_bpm) <= 0.04 * k * notre_bpm;
  EXPECT_TRUE(proche) << "aubio " << tempo[0] << " BPM, ours " << notre_bpm << " BPM, " << f;
}

TEST(TempsMusique, CommeAubioSurDesClicsDansLeBruit) {
  for (const double bpm : {85.0, 125.0}) {
    DossierTemporaire d;
    const fs::path f = d.chemin() / "clics.wav";
    ASSERT_FALSE(faire_clics_sox(f, 44100, bpm, static_cast<int>(bpm / 3), -40).empty());
    comparer_a_aubio(f, APRES_RODAGE);
  }
}

// Kicks at 120 BPM from 1 s, hats on the off-beats, a pad under everything.
TEST(TempsMusique, CommeAubioSurUnPetitMorceau) {
  DossierTemporaire d;
  const auto g = [&](const char* nom) { return guillemets((d.chemin() / nom).string()); };
  const std::string format = " -c 1 -b 16 ";
  ASSERT_TRUE(executer("sox -r 44100 -n" + format + g("kick.wav") + " synth 0.15 sine 150-45 fade 0 0.15 0.12 pad 0 0.35"));
  ASSERT_TRUE(executer("sox " + g("kick.wav") + " " + g("kicks.wav") + " repeat 39 pad 1 0"));
  ASSERT_TRUE(executer("sox -r 44100 -n" + format + g("hat.wav") +
                       " synth 0.04 whitenoise highpass 6000 fade 0 0.04 0.035 vol 0.3 pad 0 0.46"));
  ASSERT_TRUE(executer("sox " + g("hat.wav") + " " + g("hats.wav") + " repeat 39 pad 1.25 0"));
  ASSERT_TRUE(executer("sox -r 44100 -n" + format + g("pad.wav") + " synth 21.25 sine 220 sine 277.2 vol 0.15 fade 0.5 21.25 1"));
  ASSERT_TRUE(executer("sox -m -v 0.8 " + g("kicks.wav") + " -v 1 " + g("hats.wav") + " -v 1 " + g("pad.wav") +
                       " " + g("morceau.wav")));
  comparer_a_aubio(d.chemin() / "morceau.wav", 1.0);
}

}  // namespace
