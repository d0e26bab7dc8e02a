/*
 * Pins down the built-in lamp sheets: their order, ids, channel counts, shapes, exact French texts
 * and the details of the more complex ones. They must also go through controler_fiche unchanged,
 * which ties this data to the limits of that check. The last tests cover the recognition of
 * built-in ids and the independence of the lists returned by successive calls.
 */
#include "lampes/fiches_integrees.h"

#include <gtest/gtest.h>

#include "lampes/controle_fiche.h"

using namespace lampes;

namespace {

// The result refers to an element of l, so the list must outlive it. An unknown id throws, which
// fails the test with a message instead of reading a wrong sheet.
const Profil& fiche(const std::vector<Profil>& l, std::string_view id) {
  for (const Profil& p : l)
    if (p.id == id) return p;
  throw std::runtime_error("fiche absente");
}

}  // namespace

TEST(FichesIntegrees, TreizeTypesDansLOrdreAvecLeurNombreDeCanaux) {
  const auto l = fiches_integrees();
  struct Attendu { const char* id; std::size_t canaux; FormeLampe forme; };
  const Attendu attendus[] = {
      {"gradateur1", 1, FormeLampe::projecteur}, {"rgb3", 3, FormeLampe::projecteur},
      {"rgbw4", 4, FormeLampe::projecteur},      {"irgb4", 4, FormeLampe::projecteur},
      {"irgbw5", 5, FormeLampe::projecteur},     {"rgbwau6", 6, FormeLampe::projecteur},
      {"par7", 7, FormeLampe::projecteur},       {"par", 8, FormeLampe::projecteur},
      {"barre4", 12, FormeLampe::barre},         {"barre", 24, FormeLampe::barre},
      {"lyre", 11, FormeLampe::lyre},            {"mini4", 16, FormeLampe::multiBras},
      {"doubleHead", 15, FormeLampe::doubleTete},
  };
  // Stops the test on a different size, because the loop below uses the same index in l and in
  // attendus.
  ASSERT_EQ(l.size(), 13u);
  for (std::size_t i = 0; i < l.size(); ++i) {
    EXPECT_EQ(l[i].id, attendus[i].id);
    EXPECT_EQ(l[i].canaux.size(), attendus[i].canaux) << l[i].id;
    EXPECT_EQ(l[i].forme, attendus[i].forme) << l[i].id;
    EXPECT_EQ(l[i].marque, "Générique");
  }
}

TEST(FichesIntegrees, TextesExacts) {
  const auto l = fiches_integrees();
  EXPECT_EQ(l[0].nom, "Lampe simple — 1 canal");
  EXPECT_EQ(l[0].note, "Un seul canal : l'intensité. Projecteur blanc, guirlande sur gradateur…");
  EXPECT_EQ(fiche(l, "rgbwau6").note,
            "Rouge, vert, bleu, blanc, ambre, UV (l'ambre et l'UV restent éteints pour l'instant).");
  EXPECT_EQ(fiche(l, "par").canaux[7].nom, "Vitesse d'effet");
  EXPECT_EQ(fiche(l, "doubleHead").canaux[3].nom, "Rotation Y 360°");
  const Bouton& b = fiche(l, "doubleHead").boutons.at(0);
  EXPECT_EQ(b.aide,
            "C\u2019est la lampe qui fait tourner ses deux têtes. Sans ce mouvement, seule une tête suit les "
            "moteurs X et Y.");
}

TEST(FichesIntegrees, BarreLyreEtDoubleTete) {
  const auto l = fiches_integrees();
  const Profil& barre4 = fiche(l, "barre4");
  const char* noms[] = {"Zone 1 rouge", "Zone 1 vert", "Zone 1 bleu", "Zone 2 rouge"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(barre4.canaux[i].nom, noms[i]);
  // Three channels per zone, counted from 1: indexes 0 to 2 give zone 1, and index 11 gives 11 / 3
  // + 1 = 4.
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(barre4.canaux[i].zone, i / 3 + 1);
  EXPECT_EQ(barre4.canaux[11].role, RoleCanal::bleu);

  const Profil& lyre = fiche(l, "lyre");
  ASSERT_EQ(lyre.roue.size(), 8u);
  EXPECT_EQ(lyre.roue[0], (Cran{"Blanc", 0, {60, 60, 60, 255}}));
  EXPECT_EQ(lyre.roue[5], (Cran{"Orange", 55, {255, 70, 0, 0}}));
  EXPECT_EQ(lyre.roue[7], (Cran{"Violet", 75, {150, 0, 255, 0}}));
  ASSERT_EQ(lyre.motifs.size(), 8u);
  EXPECT_EQ(lyre.motifs[0], (Motif{"Sans motif", 0}));
  EXPECT_EQ(lyre.motifs[7], (Motif{"Motif 7", 70}));
  EXPECT_EQ(lyre.canaux[10].role, RoleCanal::remiseAZero);

  const Profil& dh = fiche(l, "doubleHead");
  // Just the third channel rests at the middle value 128; the others rest at 0.
  for (std::size_t i = 0; i < dh.canaux.size(); ++i) EXPECT_EQ(dh.canaux[i].repos, i == 2 ? 128 : 0);
  const Bouton& b = dh.boutons.at(0);
  EXPECT_EQ(b.id, "deuxTetes");
  // Poses count channels from 1, so 11 and 12 are canaux[10] and canaux[11].
  EXPECT_EQ(b.canaux, (std::vector<Pose>{{11, 130}, {12, 150}}));
  ASSERT_EQ(b.allures.size(), 3u);
  EXPECT_EQ(b.allures[0], (AllureBouton{"lente", {{11, 60}, {12, 90}}}));
  EXPECT_EQ(b.allures[2], (AllureBouton{"rapide", {{11, 200}, {12, 220}}}));

  const Profil& mini4 = fiche(l, "mini4");
  EXPECT_EQ(mini4.canaux[0].role, RoleCanal::pan);
  // The four channels at indexes 2 to 5 carry zones 1 to 4, one each.
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(mini4.canaux[i].zone, i - 1);
  EXPECT_EQ(mini4.canaux[15].role, RoleCanal::interdit);
}

TEST(FichesIntegrees, ToutesPassentLeControleSansChangement) {
  for (const Profil& p : fiches_integrees()) {
    const FicheControlee c = controler_fiche(p);
    ASSERT_TRUE(c.acceptee()) << p.id << " : " << c.refus;
    // Comparing the whole sheet shows that nothing was trimmed, cut, renamed or dropped. A new
    // built-in sheet with, say, a name above 60 characters or a 33rd wheel entry would fail here.
    EXPECT_EQ(*c.fiche, p) << p.id;
  }
}

TEST(FichesIntegrees, IdsReconnusOctetParOctet) {
  for (const char* id : {"par", "barre", "doubleHead", "gradateur1"}) EXPECT_TRUE(est_fiche_integree(id)) << id;
  // Letter case and a trailing space both matter, as no trimming is done on the id.
  for (const char* id : {"Par", "par ", "doublehead", "", "perso-1"}) EXPECT_FALSE(est_fiche_integree(id)) << id;
}

TEST(FichesIntegrees, ChaqueAppelDonneDesFichesNeuves) {
  auto a = fiches_integrees();
  const auto b = fiches_integrees();
  EXPECT_EQ(a, b);
  // Changing one list must not show in the next call, so callers may edit what they receive.
  a[0].nom = "autre";
  EXPECT_NE(a, fiches_integrees());
}
