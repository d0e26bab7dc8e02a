/*
 * Checks what controler_fiche does with a lamp sheet: it either refuses it with one exact sentence
 * or gives back a tidied copy. Small builders make a sheet that passes, and each test bends one
 * part of it. controlee and refus run the check and assert the expected outcome, so the test
 * bodies compare just the resulting fields or sentence. The later tests cover the tidying:
 * trimming, cutting to length, replaced names and ids, dropped entries. The last one covers the
 * filter over a list of sheets.
 */
#include "lampes/controle_fiche.h"

#include <gtest/gtest.h>

using namespace lampes;

namespace {

// The default name is not blank, so the check has no reason to replace it by "Canal n".
Canal canal(RoleCanal r, std::uint8_t zone = 0, std::string nom = "c") { return Canal{std::move(nom), r, zone, 0}; }

// The id and the name pass the check, which leaves the channels to decide the outcome.
Profil fiche(std::vector<Canal> canaux) {
  Profil p;
  p.id = "perso-1";
  p.nom = "Ma lampe";
  p.canaux = std::move(canaux);
  return p;
}

Profil controlee(Profil p) {
  FicheControlee c = controler_fiche(std::move(p));
  EXPECT_TRUE(c.acceptee()) << c.refus;
  return c.acceptee() ? *c.fiche : Profil{};
}

std::string refus(Profil p) {
  FicheControlee c = controler_fiche(std::move(p));
  EXPECT_FALSE(c.acceptee());
  return c.refus;
}

Bouton bouton(std::string id, std::vector<Pose> poses, std::string nom = "B") {
  Bouton b;
  b.id = std::move(id);
  b.nom = std::move(nom);
  b.canaux = std::move(poses);
  return b;
}

}  // namespace

TEST(ControleFiche, RefusDansLOrdreDesTests) {
  const std::string identifiant = "Cette fiche n'a pas d'identifiant valable.";
  const std::string nom = "Donnez un nom à la fiche.";
  const std::string nombre = "Une fiche a de 1 à 64 canaux.";
  const std::string pan = "Deux canaux « Pan » : une lampe n'en a qu'un. Mettez l'autre en « Fixe ».";
  const std::string tilt = "Deux canaux « Tilt » : une lampe n'en a qu'un. Mettez l'autre en « Fixe ».";
  const std::string intensite =
      "Deux canaux « Intensité » : une lampe n'en a qu'un. Mettez l'autre en « Fixe ».";
  const std::string roue = "Deux canaux « Roue de couleurs » : une lampe n'en a qu'un. Mettez l'autre en « Fixe ».";
  const std::string couleur =
      "Deux canaux de la même couleur dans la même zone : donnez-leur des zones différentes.";
  const std::string boutons = "Deux boutons portent le même identifiant.";

  struct Cas { const char* nom; Profil fiche; std::string refus; };
  std::vector<Cas> cas;
  // Starts from a valid sheet with one red channel, so the change made by modifier is the sole
  // cause of the refusal.
  auto f = [](auto modifier) { Profil p = fiche({canal(RoleCanal::rouge)}); modifier(p); return p; };
  cas.push_back({"id vide", f([](Profil& p) { p.id = "   "; }), identifiant});
  cas.push_back({"id avec blanc", f([](Profil& p) { p.id = "ma lampe"; }), identifiant});
  cas.push_back({"id degre", f([](Profil& p) { p.id = "lampe°"; }), identifiant});
  cas.push_back({"id accent", f([](Profil& p) { p.id = "lampé"; }), identifiant});
  // Both the id and the name are bad here, and the id sentence wins: the id is tested first.
  cas.push_back({"id avant nom", f([](Profil& p) { p.id = "é"; p.nom = " "; }), identifiant});
  // The non-breaking space U+00A0 counts as blank, just like the ordinary one.
  cas.push_back({"nom blanc", f([](Profil& p) { p.nom = " \u00A0 "; }), nom});
  cas.push_back({"aucun canal", f([](Profil& p) { p.canaux.clear(); }), nombre});
  // One channel above the limit of 64. The role is fixe, which may repeat, so no duplicate rule
  // can interfere.
  cas.push_back({"65 canaux", f([](Profil& p) { p.canaux.assign(65, canal(RoleCanal::fixe)); }), nombre});
  // Different zones do not save a second pan, unlike a second colour.
  cas.push_back({"deux pan zones 0 et 5", fiche({canal(RoleCanal::pan), canal(RoleCanal::pan, 5)}), pan});
  cas.push_back({"deux tilt zone 0", fiche({canal(RoleCanal::tilt), canal(RoleCanal::tilt)}), tilt});
  // The intensity pair comes first in the sheet, yet the pan sentence is expected: the order
  // follows the roles, not the positions of the channels.
  cas.push_back({"pan avant intensite",
                 fiche({canal(RoleCanal::intensite), canal(RoleCanal::intensite), canal(RoleCanal::pan),
                        canal(RoleCanal::pan)}),
                 pan});
  cas.push_back({"intensite", fiche({canal(RoleCanal::intensite), canal(RoleCanal::intensite)}), intensite});
  cas.push_back({"roue", fiche({canal(RoleCanal::roueCouleurs), canal(RoleCanal::roueCouleurs)}), roue});
  cas.push_back({"deux rouges zone 2", fiche({canal(RoleCanal::rouge, 2), canal(RoleCanal::rouge, 2)}), couleur});
  // Zone 40 is brought down to 32 before the comparison, so it meets the other white channel
  // already in zone 32.
  cas.push_back({"deux blancs zone 40 et 32", fiche({canal(RoleCanal::blanc, 40), canal(RoleCanal::blanc, 32)}),
                 couleur});
  cas.push_back({"boutons meme id",
                 f([](Profil& p) { p.boutons = {bouton("a", {{1, 5}}), bouton("a", {{1, 6}})}; }), boutons});
  // "cercle" is a reserved id in third position, so it becomes "bouton3" and collides with the
  // first button. Duplicates are therefore looked for after the renaming.
  cas.push_back({"bouton3 renomme contre bouton3",
                 f([](Profil& p) {
                   p.boutons = {bouton("bouton3", {{1, 5}}), bouton("x", {{1, 5}}), bouton("cercle", {{1, 5}})};
                 }),
                 boutons});
  for (auto& c : cas) EXPECT_EQ(refus(std::move(c.fiche)), c.refus) << c.nom;
}

TEST(ControleFiche, CanauxAcceptes) {
  // 64 channels is the upper bound and still passes.
  Profil p = fiche(std::vector<Canal>(64, canal(RoleCanal::fixe)));
  EXPECT_TRUE(controler_fiche(p).acceptee());
  // Two tilts in zone 3 are accepted, whereas two in zone 0 are refused above. Two amber channels
  // in one zone pass too, so the colour rule does not extend to amber.
  const Profil q = controlee(fiche({canal(RoleCanal::tilt, 1), canal(RoleCanal::tilt, 2), canal(RoleCanal::tilt, 3),
                                   canal(RoleCanal::tilt, 3), canal(RoleCanal::ambre, 1),
                                   canal(RoleCanal::ambre, 1), canal(RoleCanal::rouge, 40),
                                   canal(RoleCanal::pan, 5, ""), canal(RoleCanal::uv, 33)}));
  EXPECT_EQ(q.canaux[6].zone, 32);
  // A pan belongs to the whole lamp: its zone 5 is reset to 0.
  EXPECT_EQ(q.canaux[7].zone, 0);
  // The replacement name counts from 1, so index 7 gives "Canal 8".
  EXPECT_EQ(q.canaux[7].nom, "Canal 8");
  EXPECT_EQ(q.canaux[8].zone, 32);
}

TEST(ControleFiche, TextesCoupesEtRognes) {
  Profil p = fiche({canal(RoleCanal::rouge), canal(RoleCanal::vert, 0, ""), canal(RoleCanal::bleu, 0, "  ")});
  p.id = "  abc_DEF-09  ";
  p.nom = std::string(70, 'n');
  // Trimming comes before cutting. The other way round, the leading space would use one of the 40
  // places and leave 39 letters.
  p.marque = " " + std::string(45, 'm');
  p.note = std::string(210, 'e');
  const Profil q = controlee(p);
  EXPECT_EQ(q.id, "abc_DEF-09");
  EXPECT_EQ(q.nom, std::string(60, 'n'));
  EXPECT_EQ(q.marque, std::string(40, 'm'));
  EXPECT_EQ(q.note.size(), 200u);
  EXPECT_EQ(q.canaux[1].nom, "Canal 2");
  EXPECT_EQ(q.canaux[2].nom, "Canal 3");

  // An id that is too long is shortened to 40 characters, not refused.
  p.id = std::string(45, 'a');
  EXPECT_EQ(controlee(p).id, std::string(40, 'a'));
}

TEST(ControleFiche, RoueEtMotifs) {
  Profil p = fiche({canal(RoleCanal::roueCouleurs)});
  for (int i = 0; i < 40; ++i) p.roue.push_back({"c" + std::to_string(i), static_cast<std::uint8_t>(i), {}});
  // This blank entry is dropped after the cut to 32: c32 does not move up to fill the gap.
  p.roue[1].nom = "   ";
  p.motifs = {{"", 0}, {"Étoile", 10}, {"", 20}, {" ", 30}};
  const Profil q = controlee(p);
  ASSERT_EQ(q.roue.size(), 31u);  // the first 32, less the one without a name
  EXPECT_EQ(q.roue[1].nom, "c2");
  EXPECT_EQ(q.roue.back().nom, "c31");
  ASSERT_EQ(q.motifs.size(), 4u);
  EXPECT_EQ(q.motifs[0].nom, "Sans motif");
  EXPECT_EQ(q.motifs[1].nom, "Étoile");
  // The number in a replaced name is the index in the list, not the value: index 2 with value 20
  // gives "Motif 2".
  EXPECT_EQ(q.motifs[2].nom, "Motif 2");
  EXPECT_EQ(q.motifs[3].nom, "Motif 3");
  EXPECT_EQ(q.motifs[3].valeur, 30);

  p.motifs.assign(40, Motif{"m", 1});
  EXPECT_EQ(controlee(p).motifs.size(), 32u);
}

TEST(ControleFiche, IdsDeBoutons) {
  Profil p = fiche({canal(RoleCanal::rouge), canal(RoleCanal::fixe)});
  struct Cas { const char* id; const char* attendu; };
  // A reserved or empty id is replaced by "bouton" and the position counted from 1. "bras"
  // followed by a number is reserved in the case of "bras2", but "bras0", a bare "bras" and
  // "bras2a" are kept.
  const Cas cas[] = {
      {"cercle", "bouton2"}, {"bras2", "bouton2"},   {"pied", "bouton2"}, {"", "bouton2"},
      {"bras0", "bras0"},    {"bras", "bras"},       {"bras2a", "bras2a"}, {"  tourne ", "tourne"},
      {"bras18446744073709551616", "bras18446744073709551616"},  // too large for 64 bits
  };
  for (const auto& c : cas) {
    // The tested button stands second, hence the "bouton2" expected above.
    p.boutons = {bouton("premier", {{2, 1}}), bouton(c.id, {{2, 1}})};
    EXPECT_EQ(controlee(p).boutons.at(1).id, c.attendu) << c.id;
  }
  p.boutons = {bouton(std::string(35, 'b'), {{2, 1}})};
  EXPECT_EQ(controlee(p).boutons.at(0).id, std::string(30, 'b'));
}

TEST(ControleFiche, EntreesDeBoutonsFiltrees) {
  Profil p = fiche({canal(RoleCanal::rouge), canal(RoleCanal::laser), canal(RoleCanal::remiseAZero),
                    canal(RoleCanal::interdit), canal(RoleCanal::fixe)});
  // Poses number the channels from 1 to 5 here. 0 and 6 fall outside, while 2, 3 and 4 point at
  // laser, remiseAZero and interdit, which a button may not drive. The two entries for channel 5
  // both stay, in their order.
  Bouton b = bouton("b", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {5, 8}});
  b.allures = {{"  lente  ", {{2, 1}}},           // only a blocked channel: dropped
               {"", {{1, 1}}},                    // no name: dropped
               {std::string(25, 'g'), {{5, 9}, {9, 9}}},
               {"a", {{1, 1}}}, {"b", {{1, 1}}}, {"c", {{1, 1}}}, {"d", {{1, 1}}}};
  b.aide = " " + std::string(130, 'h');
  // "vide" loses its one pose, which targets the interdit channel, and "sansnom" has a blank name:
  // both buttons disappear without refusing the sheet.
  p.boutons = {b, bouton("vide", {{4, 1}}), bouton("sansnom", {{1, 1}}, "  ")};
  const Profil q = controlee(p);
  ASSERT_EQ(q.boutons.size(), 1u);
  const Bouton& r = q.boutons[0];
  EXPECT_EQ(r.canaux, (std::vector<Pose>{{1, 2}, {5, 6}, {5, 8}}));
  ASSERT_EQ(r.allures.size(), 3u);  // of the first five, two are dropped
  EXPECT_EQ(r.allures[0], (AllureBouton{std::string(20, 'g'), {{5, 9}}}));
  EXPECT_EQ(r.allures[1].nom, "a");
  EXPECT_EQ(r.allures[2].nom, "b");
  EXPECT_EQ(r.aide, std::string(120, 'h'));
}

TEST(ControleFiche, SeulsLesDouzePremiersBoutonsComptent) {
  Profil p = fiche({canal(RoleCanal::rouge)});
  for (int i = 1; i <= 12; ++i) p.boutons.push_back(bouton("b" + std::to_string(i), {{1, 1}}));
  // The thirteenth button repeats the id "b1", yet the sheet is accepted: the list is cut to
  // twelve before duplicates are looked for.
  p.boutons.push_back(bouton("b1", {{1, 1}}));
  EXPECT_EQ(controlee(p).boutons.size(), 12u);
}

TEST(ControleFiche, GarderFichesValablesEcarteLesRefusees) {
  Profil bonne = fiche({canal(RoleCanal::rouge)});
  bonne.id = " bonne ";
  Profil mauvaise = fiche({});
  const auto l = garder_fiches_valables({mauvaise, bonne, mauvaise});
  ASSERT_EQ(l.size(), 1u);
  // The id has lost its spaces, so the list holds the corrected copies and not the sheets passed
  // in.
  EXPECT_EQ(l[0].id, "bonne");
}
