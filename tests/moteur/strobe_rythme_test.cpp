// The strobe and the rhythm as whole frames: white flashes one frame per period, lit
// lamps only, beat colours and strengths, the smoothed beat interval, the idle stop and
// the colour wheel that changes every fourth beat.
#include <gtest/gtest.h>

#include <cmath>

#include "aide_moteur.h"

using namespace moteur;
using essai::canaux;
using essai::lampe;
using essai::Octets;

namespace {

// An RGBW projector at 1 and a lyre at 10 pointing a quarter across.
std::vector<lampes::LampeLue> piece() { return {lampe("a", "rgbw4", 1), lampe("l", "lyre", 10)}; }
// A quarter across comes out as a first byte of 64 (0.25 * 255 = 63.75). Nothing here sets
// allumee, so the strobe tests use this lyre as an unlit lamp.
Reglage lyre_sombre() { return Reglage{.x = 0.25f}; }

}  // namespace

// No lamp of the scene is lit, and in that case the strobe takes them all. At 2 flashes a second
// the period is 0.5 s, so 2.0 and 2.5 are flash frames and the other times asked must be dark.
TEST(Strobe, ToutesLesLampesEteintesFlashentUneTrameParPeriode) {
  essai::Pendule p;
  Moteur m = essai::moteur_de(piece(), {{"l", lyre_sombre()}}, p);
  essai::allumer(m, p, 2.0);
  m.regler_strobe(2.0);
  const Octets flash_a{60, 60, 60, 255};
  // The fifth byte is the colour wheel, 0 for white, and the eighth is the intensity, the one byte
  // in which flash_l and noir_l differ. The lyre holds its position through flash and dark alike.
  const Octets flash_l{64, 0, 128, 0, 0, 0, 0, 255, 0, 0, 0};
  const Octets noir_l{64, 0, 128, 0, 0, 0, 0, 0, 0, 0, 0};
  // The lyre's wheel turns to white with the first flash: its intensity is cut for 0.25 s.
  Trame b = m.calculer_trame(2.0);
  EXPECT_EQ(canaux(b, 1, 4), flash_a);
  EXPECT_EQ(canaux(b, 10, 11), noir_l);
  for (const double t : {2.1, 2.2, 2.45}) {
    b = m.calculer_trame(t);
    EXPECT_EQ(canaux(b, 1, 4), (Octets{0, 0, 0, 0})) << t;
    EXPECT_EQ(canaux(b, 10, 11), noir_l) << t;
  }
  b = m.calculer_trame(2.5);
  EXPECT_EQ(canaux(b, 1, 4), flash_a);
  // The wheel has now stood on white for 0.5 s, longer than its cut, so this second flash gets
  // through.
  EXPECT_EQ(canaux(b, 10, 11), flash_l);
  // Only 0.03 s after the flash began the lamps are dark again: a flash lasts one frame, not a
  // share of the period.
  b = m.calculer_trame(2.53);
  EXPECT_EQ(canaux(b, 1, 4), (Octets{0, 0, 0, 0}));
  EXPECT_EQ(canaux(b, 10, 11), noir_l);
}

// One lit lamp is enough to keep the unlit ones out of the strobe. The flash is white even though
// the lit lamp is set to blue.
TEST(Strobe, SeuleLaLampeAllumeeFlashe) {
  essai::Pendule p;
  Moteur m = essai::moteur_de(piece(), {{"a", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}}}, {"l", lyre_sombre()}}, p);
  essai::allumer(m, p, 2.0);
  m.regler_strobe(2.0);
  const Trame b = m.calculer_trame(2.0);
  EXPECT_EQ(canaux(b, 1, 4), (Octets{60, 60, 60, 255}));
  // The intensity stays 0 and the wheel stays at 15 instead of turning to the 0 of a white flash,
  // so the lyre is left alone altogether.
  EXPECT_EQ(canaux(b, 10, 11), (Octets{64, 0, 128, 0, 15, 0, 0, 0, 0, 0, 0}));
}

TEST(Strobe, CadenceBorneeEtEteintLeve) {
  essai::Pendule p;
  Moteur m = essai::moteur_de(piece(), {}, p);
  ASSERT_TRUE(m.eteint());
  // Rates are held between 1 and 12 flashes a second, so 40 becomes 12 and 0 becomes 1 rather than
  // stopping the strobe; stopping takes std::nullopt. Setting a rate also lifts the blackout a new
  // engine starts in.
  m.regler_strobe(40.0);
  EXPECT_EQ(m.strobe(), 12.0);
  EXPECT_FALSE(m.eteint());
  m.regler_strobe(0.0);
  EXPECT_EQ(m.strobe(), 1.0);
  m.regler_strobe(std::nan(""));
  EXPECT_EQ(m.strobe(), 1.0);
  m.regler_strobe(7.5);
  EXPECT_EQ(m.strobe(), 7.5);
}

// The stop fades over 0.3 s from the last frame shown, here a flash, to the scene. regler_strobe
// takes no time argument, so the clock has to stand at 2.0 when it is called.
TEST(Strobe, ArretFonduEnTroisDixiemes) {
  essai::Pendule p;
  Moteur m = essai::moteur_de(piece(), {{"a", Reglage{.allumee = true, .couleur = {0, 0, 200, 0}, .force = 100}}}, p);
  essai::allumer(m, p, 2.0);
  m.regler_strobe(1.0);
  EXPECT_EQ(canaux(m.calculer_trame(2.0), 1, 4), (Octets{60, 60, 60, 255}));
  p.aller_a(2.0);
  m.regler_strobe(std::nullopt);
  EXPECT_FALSE(m.strobe());
  // Half way through the fade each channel is midway: red 60 to 0 gives 30, blue 60 to 200 gives
  // 130, white 255 to 0 gives 127.5, rounded to 128.
  EXPECT_EQ(canaux(m.calculer_trame(2.15), 1, 4), (Octets{30, 30, 130, 128}));
  EXPECT_EQ(canaux(m.calculer_trame(2.3), 1, 4), (Octets{0, 0, 200, 0}));
}

TEST(Rythme, CouleursDeBattementEtForce) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1), lampe("b", "rgb3", 4), lampe("c", "lyre", 7)}, {}, p);
  essai::allumer(m, p, 1.0);
  m.lancer_rythme(1.0, SourceRythme::pc, std::nullopt);
  // The result is not needed, but this frame belongs to the rhythm's half-second entry, which must
  // be over by 1.5 for the plain 20 % levels to show.
  m.calculer_trame(1.0);
  // No beat yet: each lamp its colour of beat 0 at 20 %.
  Trame b = m.calculer_trame(1.5);
  EXPECT_EQ(canaux(b, 1, 6), (Octets{51, 40, 0, 51, 10, 28}));
  EXPECT_EQ(canaux(b, 7, 8), (Octets{128, 0, 128, 0, 35, 0, 0, 51}));
  p.aller_a(2.0);
  EXPECT_TRUE(m.battre(SourceRythme::pc, 1.0));
  b = m.calculer_trame(2.0);
  // A beat moves each projector one colour on: a now has at full strength the colour b showed at
  // 20 % before (51, 10, 28 is a fifth of 255, 50, 140).
  EXPECT_EQ(canaux(b, 1, 6), (Octets{255, 50, 140, 150, 0, 255}));
  EXPECT_EQ(canaux(b, 7, 8), (Octets{128, 0, 128, 0, 35, 0, 0, 255}));
  b = m.calculer_trame(2.1);
  // A tenth of a second after the beat the level has fallen to about 65 %, the same for all
  // channels: 255 gives 166 and 150 gives 98.
  EXPECT_EQ(canaux(b, 1, 6), (Octets{166, 33, 91, 98, 0, 166}));
  EXPECT_EQ(m.rythme()->battements, 1u);
}

TEST(Rythme, RoueChangeTousLesQuatreBattements) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1), lampe("b", "rgb3", 4), lampe("c", "lyre", 7)}, {}, p);
  essai::allumer(m, p, 1.0);
  m.lancer_rythme(1.0, SourceRythme::pc, std::nullopt);
  for (int k = 1; k <= 4; ++k) {
    p.aller_a(1.0 + 0.5 * k);
    m.battre(SourceRythme::pc, 1.0);
    // Index 10 is channel 11, the fifth channel of the lyre placed at 7: its colour wheel. Beats 1
    // to 3 leave it at 35 and the fourth turns it to 25.
    const std::uint8_t roue = m.calculer_trame(1.0 + 0.5 * k)[10];
    EXPECT_EQ(roue, k < 4 ? 35 : 25) << k;
  }
}

TEST(Rythme, IntervalleLisseEtSources) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1)}, {}, p);
  m.lancer_rythme(0.0, SourceRythme::telephone, std::nullopt);
  // A beat from a source that does not drive the rhythm is refused and not counted.
  EXPECT_FALSE(m.battre(SourceRythme::pc, 1.0));
  EXPECT_EQ(m.rythme()->battements, 0u);
  p.aller_a(1.0);
  EXPECT_TRUE(m.battre(SourceRythme::telephone, 7.0));
  EXPECT_DOUBLE_EQ(m.rythme()->force_battement, 1.0);
  p.aller_a(1.15);
  // A strength that is not a number does not reject the beat, which still counts. Coming 0.15 s
  // after the previous one, it is too close to alter the interval, which stays at 0.5.
  EXPECT_TRUE(m.battre(SourceRythme::telephone, std::nan("")));
  EXPECT_DOUBLE_EQ(m.rythme()->intervalle_battements, 0.5);
  p.aller_a(1.55);
  EXPECT_TRUE(m.battre(SourceRythme::telephone, -2.0));
  // This beat comes 0.4 s after the last, and the new gap weighs 0.3 against 0.7 for the old
  // interval: 0.12 + 0.35 = 0.47.
  EXPECT_NEAR(m.rythme()->intervalle_battements, 0.3 * 0.4 + 0.7 * 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(m.rythme()->force_battement, 0.0);
  EXPECT_EQ(m.rythme()->battements, 3u);
  // A restart keeps the count; from the phone it leaves a blackout on.
  m.eteindre(true);
  m.lancer_rythme(2.0, SourceRythme::telephone, std::vector<std::string>{"a"});
  EXPECT_TRUE(m.eteint());
  EXPECT_EQ(m.rythme()->battements, 3u);
  m.lancer_rythme(2.0, SourceRythme::pc, std::nullopt);
  EXPECT_FALSE(m.eteint());
  // Only the source now driving the rhythm can stop it: the PC took over with the last start, so
  // the phone is turned down.
  EXPECT_FALSE(m.arreter_rythme_de(SourceRythme::telephone));
  EXPECT_TRUE(m.arreter_rythme_de(SourceRythme::pc));
  EXPECT_FALSE(m.rythme());
}

TEST(Rythme, SilencieuxSixSecondesIlSArreteEtLaSceneRevient) {
  essai::Pendule p;
  const Reglage bleu{.allumee = true, .couleur = {0, 0, 200, 0}, .force = 100};
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1)}, {{"a", bleu}}, p);
  essai::allumer(m, p, 1.0);
  m.lancer_rythme(1.0, SourceRythme::pc, std::nullopt);
  p.aller_a(2.0);
  m.battre(SourceRythme::pc, 1.0);
  m.calculer_trame(2.0);
  EXPECT_EQ(canaux(m.calculer_trame(8.0), 1, 3), (Octets{51, 10, 28}));
  EXPECT_TRUE(m.rythme());
  // The limit must be exceeded: at 8.0, exactly six seconds after the beat, the rhythm still runs.
  // This frame ends it but shows the same bytes, as the return to the scene starts from them and
  // lasts one second.
  EXPECT_EQ(canaux(m.calculer_trame(8.1), 1, 3), (Octets{51, 10, 28}));
  EXPECT_FALSE(m.rythme());
  // Half way back: 51 to 0 gives 25.5, rounded to 26, and blue 28 to 200 gives 114.
  EXPECT_EQ(canaux(m.calculer_trame(8.6), 1, 3), (Octets{26, 5, 114}));
  EXPECT_EQ(canaux(m.calculer_trame(9.1), 1, 3), (Octets{0, 0, 200}));
}

TEST(Rythme, TenueEtSignesDeVie) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1)}, {}, p);
  m.lancer_rythme(0.0, SourceRythme::pc, std::nullopt);
  p.aller_a(1.0);
  m.tenir_rythme(20.0);  // held at most 8 s from now
  EXPECT_DOUBLE_EQ(m.rythme()->activite, 9.0);
  // The phone does not drive this rhythm, and its sign of life leaves activite where the hold put
  // it.
  m.signe_de_vie_rythme(SourceRythme::telephone);
  EXPECT_DOUBLE_EQ(m.rythme()->activite, 9.0);
  // The six seconds of silence count from activite, 9.0 here and so in the future when it was set:
  // 15.0 is still within them, 15.01 is not. The stop takes place inside calculer_trame.
  m.calculer_trame(15.0);
  EXPECT_TRUE(m.rythme());
  m.calculer_trame(15.01);
  EXPECT_FALSE(m.rythme());
}

TEST(Rythme, SceneStockeeSansArreterLeRythme) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1), lampe("b", "rgb3", 4)}, {}, p);
  essai::allumer(m, p, 1.0);
  m.lancer_rythme(1.0, SourceRythme::pc, std::vector<std::string>{"a"});
  EXPECT_TRUE(m.suit_le_rythme("a"));
  EXPECT_FALSE(m.suit_le_rythme("b"));
  const std::uint64_t revision = m.revision();
  m.stocker_scene({{"b", Reglage{.allumee = true, .couleur = {0, 0, 200, 0}, .force = 100}}});
  EXPECT_EQ(m.revision(), revision + 1);
  EXPECT_TRUE(m.rythme());
  // Lamp a stays on its rhythm colour at 20 % while b, which does not follow, already shows the
  // stored scene.
  EXPECT_EQ(canaux(m.calculer_trame(1.5), 1, 6), (Octets{51, 40, 0, 0, 0, 200}));
  // A blackout stops a rhythm the PC drives.
  m.eteindre(true);
  EXPECT_FALSE(m.rythme());
}

// The rhythm comes in over half a second from what was shown; a restart while it runs
// starts no new fade.
TEST(Rythme, EntreeEnUneDemiSeconde) {
  essai::Pendule p;
  const Reglage rouge{.allumee = true, .couleur = {255, 0, 0, 0}, .force = 100};
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1)}, {{"a", rouge}}, p);
  essai::allumer(m, p, 1.0);
  EXPECT_EQ(canaux(m.calculer_trame(1.0), 1, 3), (Octets{255, 0, 0}));
  m.lancer_rythme(1.0, SourceRythme::pc, std::nullopt);
  EXPECT_EQ(canaux(m.calculer_trame(1.0), 1, 3), (Octets{255, 0, 0}));
  // Half way from (255, 0, 0) to the rhythm's (51, 40, 0): red (255 + 51) / 2 = 153, green 20.
  EXPECT_EQ(canaux(m.calculer_trame(1.25), 1, 3), (Octets{153, 20, 0}));  // smoothstep(0.5) = 0.5
  EXPECT_EQ(canaux(m.calculer_trame(1.5), 1, 3), (Octets{51, 40, 0}));
  EXPECT_FALSE(m.en_fondu());
  m.lancer_rythme(1.5, SourceRythme::pc, std::nullopt);
  EXPECT_FALSE(m.en_fondu());
  EXPECT_EQ(canaux(m.calculer_trame(1.6), 1, 3), (Octets{51, 40, 0}));
}
