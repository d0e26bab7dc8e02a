// What lies on top of the computed frame: lamp tests, raw tests, the identify blink and
// the blocked channels of placed and removed lamps; and each lamp read back from the
// frame sent.
#include <gtest/gtest.h>

#include "aide_moteur.h"

using namespace moteur;
using essai::canaux;
using essai::lampe;
using essai::Octets;

TEST(Essais, EssaiDeLampeNeTouchePasLesCanauxBloques) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("s", "mini4", 1), lampe("a", "rgb3", 17)}, {}, p);
  m.poser_essai("s", Octets(16, 255));
  Trame b = m.calculer_trame(0.0);
  // The test offers 255 on sixteen channels, yet the mini4's last four, 13 to 16, stay at 0: the
  // block wins over the test.
  EXPECT_EQ(canaux(b, 1, 16), (Octets{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0}));
  // A shorter list puts 0 on the remaining channels; the test lies over the blackout.
  m.poser_essai("s", Octets{9, 8});
  b = m.calculer_trame(0.1);
  EXPECT_EQ(canaux(b, 1, 4), (Octets{9, 8, 0, 0}));
  // A lamp that is not in the room is ignored.
  m.poser_essai(std::nullopt, {});
  EXPECT_FALSE(m.essai());
  const Trame sans_essai = m.calculer_trame(0.2);
  m.poser_essai("inconnue", Octets{1, 2, 3});
  EXPECT_EQ(m.calculer_trame(0.2), sans_essai);
}

TEST(Essais, EssaiBrutEtCanauxDesLampesRetirees) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1)}, {}, p);
  // The mini4 removed from 100 leaves channels 112 to 115 blocked. The one at 500 would run to
  // 515, past the end of the frame, and blocks nothing here: its thirteenth channel would be 512,
  // which the raw test at 510 still reaches below.
  m.marquer_canaux_retires({lampe("vieux", "mini4", 100), lampe("loin", "mini4", 500)}, essai::bibliotheque());
  m.poser_essai_brut(std::uint16_t{108}, Octets(100, 200));
  ASSERT_EQ(m.essai_brut()->valeurs.size(), 64u);
  Trame b = m.calculer_trame(0.0);
  EXPECT_EQ(canaux(b, 108, 8), (Octets{200, 200, 200, 200, 0, 0, 0, 0}));
  // b counts from 0, so b[115] is channel 116, the first one after the removed lamp.
  EXPECT_EQ(b[115], 200);
  m.poser_essai_brut(std::uint16_t{510}, Octets{1, 2, 3, 4});
  b = m.calculer_trame(0.1);
  // Channels 510, 511 and 512 take 1, 2 and 3; the fourth value would fall on 513 and is dropped.
  EXPECT_EQ(canaux(b, 509, 4), (Octets{0, 1, 2, 3}));
  m.poser_essai_brut(std::uint16_t{0}, Octets{1});
  EXPECT_FALSE(m.essai_brut());
  m.poser_essai_brut(std::uint16_t{513}, Octets{1});
  EXPECT_EQ(m.calculer_trame(0.2), trame_noire());
}

TEST(Essais, RepereClignoteDeuxFoisParSecondePendantQuatreSecondes) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("l", "lyre", 1), lampe("a", "rgb3", 20)},
                              {{"l", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .force = 50, .x = 0.2f}}}, p);
  essai::allumer(m, p, 2.0);
  m.reperer("l");
  m.calculer_trame(2.0);
  // The blink moves channel 8, the intensity, between 255 and 0 and leaves the lamp aimed as in
  // the scene: x 0.2 is 13107 of 65535, bytes 51 and 51. Channel 5, which is 35 for the scene's
  // blue, is held at 0 meanwhile.
  const Octets allumee{51, 51, 128, 0, 0, 0, 0, 255, 0, 0, 0};
  const Octets eteinte{51, 51, 128, 0, 0, 0, 0, 0, 0, 0, 0};
  // Counted from 2.0 in half-second periods, lit in the first half: 0.1 s is lit, 0.3 s is dark,
  // and 3.7 s is 0.2 s into its period, so lit again.
  EXPECT_EQ(canaux(m.calculer_trame(2.1), 1, 11), allumee);
  EXPECT_EQ(canaux(m.calculer_trame(2.3), 1, 11), eteinte);
  EXPECT_EQ(canaux(m.calculer_trame(5.7), 1, 11), allumee);
  EXPECT_EQ(canaux(m.calculer_trame(6.0), 1, 11), (Octets{51, 51, 128, 0, 35, 0, 0, 128, 0, 0, 0}));
  EXPECT_FALSE(m.repere());
  // Without an intensity channel the colour channels blink white.
  p.aller_a(6.0);
  m.reperer("a");
  EXPECT_EQ(canaux(m.calculer_trame(6.1), 20, 3), (Octets{255, 255, 255}));
  EXPECT_EQ(canaux(m.calculer_trame(6.3), 20, 3), (Octets{0, 0, 0}));
  m.reperer(std::nullopt);
  EXPECT_FALSE(m.repere());
}

TEST(Essais, EffacerEssaiVideLesTrois) {
  essai::Pendule p;
  Moteur m = essai::moteur_de({lampe("a", "rgb3", 1)}, {}, p);
  m.poser_essai("a", Octets{1});
  m.poser_essai_brut(std::uint16_t{1}, Octets{1});
  m.reperer("a");
  m.effacer_essai();
  EXPECT_FALSE(m.essai());
  EXPECT_FALSE(m.essai_brut());
  EXPECT_FALSE(m.repere());
}

TEST(EtatsLampes, LusDepuisLaDerniereTrame) {
  essai::Pendule p;
  Moteur m = essai::moteur_de(
      {lampe("l", "lyre", 1), lampe("b", "barre4", 12), lampe("s", "mini4", 24), lampe("g", "gradateur1", 40),
       lampe("w", "rgbw4", 41)},
      {{"l", Reglage{.allumee = true, .couleur = {255, 0, 0, 0}, .force = 100, .x = 1.0f}},
       {"b", Reglage{.allumee = true, .couleur = {255, 200, 0, 0}, .force = 100, .dessin = Dessin::arcEnCiel}},
       {"s", Reglage{.allumee = true, .couleur = {0, 0, 255, 0}, .force = 100, .y = 0.2f, .bras = Bras::ciseaux}},
       {"g", Reglage{.allumee = true, .force = 60}},
       {"w", Reglage{.allumee = true, .couleur = {100, 0, 0, 200}, .force = 100}}},
      p);
  essai::allumer(m, p, 1.0);
  // The states come from the last frame computed, so a frame must be made before they are listed;
  // b is kept to compare with.
  const Trame b = m.calculer_trame(1.0);
  const std::vector<EtatLampe> etats = m.lister_etats_lampes();
  ASSERT_EQ(etats.size(), 5u);

  EXPECT_EQ(etats[0].id, "l");
  EXPECT_DOUBLE_EQ(etats[0].force, 1.0);
  EXPECT_DOUBLE_EQ(*etats[0].x, 1.0);
  EXPECT_DOUBLE_EQ(*etats[0].y, 32768.0 / 65535.0);
  EXPECT_EQ(etats[0].couleur, (Couleur3{255, 0, 0}));
  EXPECT_TRUE(etats[0].zones.empty());

  ASSERT_EQ(etats[1].zones.size(), 4u);
  Couleur3 moyenne{};
  for (std::size_t z = 0; z < 4; ++z) {
    // The bar starts at channel 12, index 11, with three channels a zone: zone 2 is b[17] to
    // b[19].
    EXPECT_EQ(etats[1].zones[z], (Couleur3{b[11 + 3 * z], b[12 + 3 * z], b[13 + 3 * z]})) << z;
  }
  for (std::size_t k = 0; k < 3; ++k) {
    moyenne[k] = static_cast<std::uint8_t>((b[11 + k] + b[14 + k] + b[17 + k] + b[20 + k]) / 4);
  }
  EXPECT_EQ(etats[1].couleur, moyenne);
  EXPECT_FALSE(etats[1].x);

  // The mini4 starts at index 23: its first channel gives x, and the four arms at 25 to 28 are
  // averaged into y.
  EXPECT_DOUBLE_EQ(*etats[2].x, b[23] / 255.0);
  EXPECT_DOUBLE_EQ(*etats[2].y, (b[25] + b[26] + b[27] + b[28]) / 4.0 / 255.0);
  EXPECT_EQ(etats[2].couleur, (Couleur3{0, 0, 255}));

  EXPECT_DOUBLE_EQ(etats[3].force, 153.0 / 255.0);
  EXPECT_EQ(etats[3].couleur, (Couleur3{255, 214, 170}));
  EXPECT_FALSE(etats[3].y);

  EXPECT_DOUBLE_EQ(etats[4].force, 1.0);
  // The white channel counts in the colour read back: green and blue are 0 in the scene but return
  // as 170 and 150, which are 0.85 and 0.75 of the white 200, and red stops at 255.
  EXPECT_EQ(etats[4].couleur, (Couleur3{255, 170, 150}));
}
