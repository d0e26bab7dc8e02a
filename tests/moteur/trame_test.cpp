// Whole frames of the engine from a scene: the blackout ramp of a new engine and after a
// stall, scene fades and jumping channels, the master level, lamps that share channels,
// lamps that do not fit, and the dark cut of colour wheels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "aide_moteur.h"

using namespace moteur;
using essai::canaux;
using essai::lampe;
using essai::Octets;

namespace {

// On an RGB projector this gives a first byte of 255, so in the tests below that byte reads
// directly as the level of a ramp or fade.
Reglage rouge_plein() { return Reglage{.allumee = true, .couleur = {255, 0, 0, 0}, .force = 100}; }

}  // namespace

// The way out of the blackout is linear over one second, unlike the smoothstep of scene fades: a
// quarter of the way gives 63.75, sent as 64. The frames must be asked in order, because each one
// advances the ramp by the time since the one before.
TEST(Trame, NouveauMoteurNoirPuisAllumeEnUneSeconde) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1)}, {{"a", rouge_plein()}}, p);
  EXPECT_EQ(m.calculer_trame(0.0), trame_noire());
  EXPECT_TRUE(m.eteint());
  m.eteindre(false);
  struct Etape { double t; std::uint8_t rouge; };
  for (const Etape& e : {Etape{0.0, 0}, Etape{0.25, 64}, Etape{0.5, 128}, Etape{0.75, 191}, Etape{1.0, 255}}) {
    EXPECT_EQ(canaux(m.calculer_trame(e.t), 1, 3), (Octets{e.rouge, 0, 0})) << e.t;
  }
}

// One frame moves the blackout by at most half a second, however long the gap before it. The ten
// seconds from 2.0 to 12.0 therefore bring the level only from 1 to 0.5, and the lamp does not
// drop to black at once.
TEST(Trame, ApresUnArretDeDixSecondesLeNoirNAvanceQueDeMoitie) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1)}, {{"a", rouge_plein()}}, p);
  essai::allumer(m, p, 2.0);
  m.eteindre(true);
  EXPECT_EQ(canaux(m.calculer_trame(12.0), 1, 1), Octets{128});
  EXPECT_DOUBLE_EQ(m.noir(), 0.5);
  EXPECT_EQ(canaux(m.calculer_trame(12.25), 1, 1), Octets{64});
  EXPECT_EQ(canaux(m.calculer_trame(12.5), 1, 1), Octets{0});
  // A clock that goes back moves nothing; a time that is not a number is the last one.
  m.eteindre(false);
  // Going back from 12.5 to 3.0 adds nothing to the ramp but makes 3.0 the new reference, so 3.25
  // counts as a quarter of a second and gives 64.
  EXPECT_EQ(canaux(m.calculer_trame(3.0), 1, 1), Octets{0});
  EXPECT_EQ(canaux(m.calculer_trame(3.25), 1, 1), Octets{64});
  EXPECT_EQ(canaux(m.calculer_trame(std::nan("")), 1, 1), Octets{64});
  // The frame asked with NaN did not disturb the reference: the step is measured from 3.25, and
  // the level goes from 0.25 to 0.5.
  EXPECT_EQ(canaux(m.calculer_trame(3.5), 1, 1), Octets{128});
}

TEST(Trame, FonduDeSceneEtCanauxQuiSautent) {
  essai::Pendule p;
  Reglage lyre_rouge{.allumee = true, .couleur = {255, 0, 0, 0}, .force = 100, .x = 0, .y = 0};
  Reglage lyre_verte{.allumee = true, .couleur = {0, 255, 0, 0}, .force = 100, .x = 1, .y = 0, .motif = 2};
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1), lampe("l", "lyre", 10)},
                              {{"a", rouge_plein()}, {"l", lyre_rouge}}, p);
  essai::allumer(m, p, 2.0);
  // The fade lasts 1.0 s and starts at 2.0. The lyre changes everything at once here: position,
  // which must glide, and wheel and pattern, which must not pass through the values in between.
  m.poser_scene({{"a", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .force = 100}}, {"l", lyre_verte}}, 1.0, 2.0);
  EXPECT_TRUE(m.en_fondu());
  EXPECT_EQ(canaux(m.calculer_trame(2.0), 1, 3), (Octets{255, 0, 0}));
  // Wheel and pattern jump at the fade's first frame, and the lyre's intensity is cut
  // while its wheel travels; half way by smoothstep, the other levels are halfway.
  EXPECT_EQ(canaux(m.calculer_trame(2.0), 10, 11), (Octets{0, 0, 0, 0, 25, 20, 0, 0, 0, 0, 0}));
  const Trame milieu = m.calculer_trame(2.5);
  EXPECT_EQ(canaux(milieu, 1, 3), (Octets{128, 0, 128}));
  // The two position bytes are blended each on its own, 0 to 255 giving 128 in both. The intensity
  // is back at 255 because the 0.25 s wheel cut ended at 2.25, well before this frame.
  EXPECT_EQ(canaux(milieu, 10, 11), (Octets{128, 128, 0, 0, 25, 20, 0, 255, 0, 0, 0}));
  EXPECT_EQ(canaux(m.calculer_trame(3.0), 1, 3), (Octets{0, 0, 255}));
  EXPECT_FALSE(m.en_fondu());
  EXPECT_EQ(canaux(m.calculer_trame(3.0), 10, 11), (Octets{255, 255, 0, 0, 25, 20, 0, 255, 0, 0, 0}));
}

// The scene laid down is empty, so the lamp goes out. At 2.01 a fade of 0.02 s is half way and
// shows 128, while one of 0.01 s already shows the end, 0.
TEST(Trame, FonduDeUnCentiemeEstImmediat) {
  for (const double fondu : {0.01, 0.02}) {
    essai::Pendule p;
    Moteur m = essai::moteur_de({lampe("a", "rgb3", 1)}, {{"a", rouge_plein()}}, p);
    essai::allumer(m, p, 2.0);
    const std::uint64_t revision = m.revision();
    m.poser_scene({}, fondu, 2.0);
    // Laying a scene raises the revision by exactly one, with or without a fade.
    EXPECT_EQ(m.revision(), revision + 1);
    EXPECT_EQ(canaux(m.calculer_trame(2.01), 1, 1), Octets{fondu > 0.015 ? std::uint8_t{128} : std::uint8_t{0}}) << fondu;
  }
}

TEST(Trame, NiveauGeneralSurLesCanauxGradables) {
  essai::Pendule p;
  const Reglage blanc{.allumee = true, .couleur = {200, 100, 50, 0}, .force = 100};
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1), lampe("b", "irgb4", 4)}, {{"a", blanc}, {"b", blanc}}, p);
  essai::allumer(m, p);
  m.regler_maitre(0.5);
  // The master acts once per lamp. Lamp a has only colour channels, so these are halved; lamp b
  // has an intensity channel, which takes the whole cut (255 to 128) while its colours stay at
  // 200, 100, 50. Dimming both would darken b twice.
  EXPECT_EQ(canaux(m.calculer_trame(1.0), 1, 7), (Octets{100, 50, 25, 128, 200, 100, 50}));
  // The master is held between 0 and 1.
  m.regler_maitre(1.5);
  EXPECT_DOUBLE_EQ(m.maitre(), 1.0);
  m.regler_maitre(-0.2);
  EXPECT_DOUBLE_EQ(m.maitre(), 0.0);
}

// Two lamps on one address are merged channel by channel, the higher value winning, so the order
// of the list does not matter here. Red at 255 comes from a, and blue from b at half strength: 200
// * 0.5 = 100.
TEST(Trame, ExemplairesSurUneAdresseGardentLeMaximum) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1), lampe("b", "rgb3", 1)},
                              {{"a", rouge_plein()}, {"b", Reglage{.allumee = true, .couleur = {0, 0, 200, 0}, .force = 50}}},
                              p);
  essai::allumer(m, p);
  EXPECT_EQ(canaux(m.calculer_trame(1.0), 1, 3), (Octets{255, 0, 100}));
}

// The universe ends at channel 512. A lyre of eleven channels at 510 would run to 520 and address
// 0 does not exist, so both stay unplaced; the RGB projector at 510 ends exactly on 512 and fits.
TEST(Trame, LampeQuiDepasseLUniversEstIgnoree) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("l", "lyre", 510), lampe("z", "rgb3", 0), lampe("a", "rgb3", 510),
                               lampe("x", "inconnu", 1)},
                              {{"l", rouge_plein()}, {"z", rouge_plein()}, {"a", rouge_plein()}}, p);
  // Four lamps go in and three remain: the one of unknown type is dropped from the list, whereas
  // those that do not fit are kept and marked as not placed.
  ASSERT_EQ(m.lampes().size(), 3u);
  EXPECT_FALSE(m.lampes()[0].placee);
  EXPECT_FALSE(m.lampes()[1].placee);
  EXPECT_TRUE(m.lampes()[2].placee);
  essai::allumer(m, p);
  Trame attendue{};
  // Index 509 is channel 510, the red of lamp a. Comparing the whole frame also proves that the
  // unplaced lamps wrote nothing.
  attendue[509] = 255;
  EXPECT_EQ(m.calculer_trame(1.0), attendue);
  // The states leave out the unplaced lamps, so this list can be shorter than lampes() and the two
  // must not be matched by index.
  ASSERT_EQ(m.lister_etats_lampes().size(), 1u);
  EXPECT_EQ(m.lister_etats_lampes()[0].id, "a");
}

TEST(Trame, CoupureDeRoueUnQuartDeSeconde) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("l", "lyre", 1)}, {{"l", rouge_plein()}}, p);
  essai::allumer(m, p, 3.0);
  // Channels 5 to 8 of the lyre: the first is the wheel, 15 for red, and the last the intensity.
  // Light at 3.0 shows that no earlier cut is still running.
  EXPECT_EQ(canaux(m.calculer_trame(3.0), 5, 4), (Octets{15, 0, 0, 255}));
  m.poser_scene({{"l", Reglage{.allumee = true, .couleur = {0, 255, 0, 0}, .force = 100}}}, 0, 3.0);
  // With a fade of 0 the wheel byte goes to green (25) on the first frame, and only the intensity
  // waits while the wheel turns. The cut runs up to 3.249 and is over at exactly 3.25.
  for (const double t : {3.0, 3.1, 3.2, 3.249}) EXPECT_EQ(canaux(m.calculer_trame(t), 5, 4), (Octets{25, 0, 0, 0})) << t;
  EXPECT_EQ(canaux(m.calculer_trame(3.25), 5, 4), (Octets{25, 0, 0, 255}));
}

TEST(Trame, ImageDoreeDUneSalle) {
  // Every effect on RGB projectors, a lyre drawing a circle, a spider with dancing arms, a
  // bar with a caterpillar of colour steps, a PAR breathing, a double head in figure eight
  // and a dimmer flickering, at master 0.8: the bytes worked out from the formulas apart.
  const std::vector<lampes::LampeLue> lampes{lampe("e0", "rgb3", 1), lampe("e1", "rgb3", 4), lampe("e2", "rgb3", 7), lampe("e3", "rgb3", 10), lampe("e4", "rgb3", 13), lampe("e5", "rgb3", 16), lampe("e6", "rgb3", 19), lampe("e7", "rgb3", 22), lampe("l", "lyre", 25), lampe("s", "mini4", 36), lampe("b", "barre", 52), lampe("w", "par", 76), lampe("d", "doubleHead", 84), lampe("g", "gradateur1", 99)};
  // Lamps e0 to e7 share colour, strength and passage, so only effect and speed set them apart.
  // The steady e0 can be checked by hand: with no white channel its white is added to each colour,
  // (200 + 10) * 0.9 * 0.8 = 151.2, then 93.6 and 36, hence 151, 94, 36.
  const Scene scene{
      {"e0", Reglage{.allumee = true, .couleur = {200, 120, 40, 10}, .force = 90.0f, .effet = Effet::fixe, .vitesse = 2.0f, .passage = 0.6f}},
      {"e1", Reglage{.allumee = true, .couleur = {200, 120, 40, 10}, .force = 90.0f, .effet = Effet::respire, .vitesse = 3.0f, .passage = 0.6f}},
      {"e2", Reglage{.allumee = true, .couleur = {200, 120, 40, 10}, .force = 90.0f, .effet = Effet::clignote, .vitesse = 4.0f, .passage = 0.6f}},
      {"e3", Reglage{.allumee = true, .couleur = {200, 120, 40, 10}, .force = 90.0f, .effet = Effet::coeur, .vitesse = 5.0f, .passage = 0.6f}},
      {"e4", Reglage{.allumee = true, .couleur = {200, 120, 40, 10}, .force = 90.0f, .effet = Effet::bougie, .vitesse = 6.0f, .passage = 0.6f}},
      {"e5", Reglage{.allumee = true, .couleur = {200, 120, 40, 10}, .force = 90.0f, .effet = Effet::arcEnCiel, .vitesse = 7.0f, .passage = 0.6f}},
      {"e6", Reglage{.allumee = true, .couleur = {200, 120, 40, 10}, .force = 90.0f, .effet = Effet::orage, .vitesse = 8.0f, .passage = 0.6f}},
      {"e7", Reglage{.allumee = true, .couleur = {200, 120, 40, 10}, .force = 90.0f, .effet = Effet::multicolore, .vitesse = 9.0f, .passage = 0.6f}},
      {"l", Reglage{.allumee = true, .couleur = {0, 200, 255, 0}, .force = 70.0f, .mouvement = Mouvement::cercle, .x = 0.4f, .y = 0.6f, .ampleur = 0.8f, .vitesseMouvement = 7.0f, .motif = 4}},
      {"s", Reglage{.allumee = true, .couleur = {255, 30, 120, 20}, .force = 100.0f, .mouvement = Mouvement::gaucheDroite, .y = 0.3f, .vitesseMouvement = 3.0f, .bras = Bras::vague}},
      {"b", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .force = 100.0f, .effet = Effet::multicolore, .vitesse = 8.0f, .dessin = Dessin::chenille}},
      {"w", Reglage{.allumee = true, .couleur = {10, 200, 30, 180}, .force = 85.0f, .effet = Effet::respire}},
      {"d", Reglage{.allumee = true, .couleur = {255, 255, 255, 255}, .force = 50.0f, .mouvement = Mouvement::huit, .vitesseMouvement = 9.0f, .sensInverse = true}},
      {"g", Reglage{.allumee = true, .force = 100.0f, .effet = Effet::bougie}},
  };
  // The lamps follow one another without a gap from channel 1 to 99, so a change in the channel
  // count of one type shifts what is read after it. Lamps with an intensity channel carry strength
  // and master there: the lyre's 143 is 255 * 0.7 * 0.8 and the double head's 102 is 255 * 0.5 *
  // 0.8, its colours staying at 255.
  const std::array<std::uint8_t, 99> attendu{151, 94, 36, 29, 18, 7, 0, 0, 0, 12, 7, 3, 135, 84, 32, 0, 184, 79, 184, 184, 184, 0, 107, 0, 187, 23, 211, 39, 65, 40, 0, 143, 0, 0, 0, 102, 0, 106, 78, 150, 178, 204, 0, 255, 30, 120, 20, 0, 0, 0, 0, 0, 0, 190, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 27, 64, 0, 109, 22, 10, 200, 30, 180, 0, 0, 0, 107, 108, 128, 0, 102, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 126};
  essai::Pendule p;
  Moteur m = essai::moteur_de(lampes, scene, p);
  m.regler_maitre(0.8);
  essai::allumer(m, p, 7.0);
  // Effects and movements depend on the time, so the table holds for this instant alone; another
  // time needs its bytes worked out again.
  const Trame b = m.calculer_trame(7.3);
  for (std::size_t c = 0; c < attendu.size(); ++c) EXPECT_EQ(b[c], attendu[c]) << "canal " << c + 1;
  // Past the last lamp the rest of the universe must stay at 0, which catches a lamp writing
  // beyond its own channels.
  for (std::size_t c = attendu.size(); c < NOMBRE_CANAUX; ++c) EXPECT_EQ(b[c], 0) << "canal " << c + 1;
}
