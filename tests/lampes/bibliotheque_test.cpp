/*
 * Checks how lamp sheets are merged into one library, how a sheet is analysed, and which colours,
 * rotations and speeds are then derived from it. Sheets come from the built-in set or are made
 * here with only the channels a case needs; both go through analyser_fiche before lister_moteurs
 * reads them. Order matters in the lists compared, since the expected vectors are matched element
 * by element.
 */
#include "lampes/bibliotheque_fiches.h"

#include <gtest/gtest.h>

#include "lampes/capacites.h"
#include "lampes/fiches_integrees.h"

using namespace lampes;

namespace {

Profil fiche(std::string id, std::vector<Canal> canaux) {
  Profil p;
  p.id = std::move(id);
  p.nom = "n";
  p.canaux = std::move(canaux);
  return p;
}

// Throws when the id is absent, so a built-in sheet that is renamed fails its test at once instead
// of being checked as an empty sheet.
FicheAnalysee integree(std::string_view id) {
  for (Profil& p : fiches_integrees())
    if (p.id == id) return analyser_fiche(std::move(p));
  throw std::runtime_error("absente");
}

// Keeps the order of the list, so that a comparison with the ids also checks the order in which
// rotations are offered.
std::vector<std::string> ids(const std::vector<RotationPossible>& l) {
  std::vector<std::string> r;
  for (const auto& e : l) r.push_back(e.id);
  return r;
}

std::vector<std::string> noms(const std::vector<RotationPossible>& l) {
  std::vector<std::string> r;
  for (const auto& e : l) r.push_back(e.nom);
  return r;
}

using V = std::vector<std::string>;

}  // namespace

// Of the three sheets given, only one gets in: "par" is already taken by a built-in sheet and the
// second "a" by the first. The library thus holds 13 + 1 = 14 sheets, the new one at index 13. The
// lookup is case-sensitive and gives the library's own entry.
TEST(Bibliotheque, IntegreesDAbordPuisLesFichesDuDocumentAIdLibre) {
  Profil par = fiche("par", {{"x", RoleCanal::rouge, 0, 0}});
  Profil a = fiche("a", {{"x", RoleCanal::rouge, 0, 0}});
  Profil a2 = a;
  a2.nom = "second";
  const BibliothequeFiches b = construire_bibliotheque({par, a, a2});
  ASSERT_EQ(b.fiches.size(), 14u);
  EXPECT_EQ(b.fiches[7]->profil.id, "par");
  EXPECT_EQ(b.fiches[7]->profil.canaux.size(), 8u);  // the built-in par
  EXPECT_EQ(b.fiches[13]->profil.id, "a");
  EXPECT_EQ(b.fiches[13]->profil.nom, "n");  // the first of the two
  EXPECT_EQ(trouver_fiche(b, "a"), b.fiches[13]);
  EXPECT_EQ(trouver_fiche(b, "A"), nullptr);
  EXPECT_EQ(construire_bibliotheque({}).fiches.size(), 13u);
}

// Zones are counted up to the highest one used, here 3 by the amber channel. The arms are the
// tilts of zone 1 and above, ordered by zone, then by position: 3 and 6 in zone 1, then 2 in zone
// 2. Of the two intensities, at 4 and 5, the first is kept. No tilt is in zone 0, hence none for
// the whole lamp.
TEST(Bibliotheque, AnalyseTrieLaRoueEtTrouveLesPositions) {
  Profil p = fiche("p", {{"", RoleCanal::ambre, 3, 0}, {"", RoleCanal::rouge, 1, 0}, {"", RoleCanal::tilt, 2, 0},
                         {"", RoleCanal::tilt, 1, 0}, {"", RoleCanal::intensite, 0, 0},
                         {"", RoleCanal::intensite, 0, 0}, {"", RoleCanal::tilt, 1, 0}});
  // The wheel is sorted by value and equal values keep their given order: d (0), b (10), c (10), a
  // (40).
  p.roue = {{"a", 40, {}}, {"b", 10, {}}, {"c", 10, {}}, {"d", 0, {}}};
  const FicheAnalysee f = analyser_fiche(p);
  std::vector<std::string> ordre;
  for (const Cran& c : f.profil.roue) ordre.push_back(c.nom);
  EXPECT_EQ(ordre, (V{"d", "b", "c", "a"}));
  EXPECT_EQ(f.nombre_zones, 3u);
  ASSERT_EQ(f.zones_couleur.size(), 3u);
  EXPECT_EQ(f.zones_couleur[0].rouge, 1u);
  EXPECT_EQ(f.zones_couleur[1], CouleursZone{});
  // Zone 3 has only an amber channel, which leaves its colour entry equal to an empty one, just as
  // for zone 2, which has only a tilt.
  EXPECT_EQ(f.zones_couleur[2], CouleursZone{});
  EXPECT_EQ(f.bras, (std::vector<PositionCanal>{3, 6, 2}));
  EXPECT_EQ(f.intensite, 4u);
  EXPECT_FALSE(f.tilt.has_value());
  EXPECT_FALSE(f.sans_rvb);
}

// Channel positions count from 0 here, unlike the channel numbers in buttons, which count from 1.
TEST(Bibliotheque, CanauxGradables) {
  const FicheAnalysee irgb4 = integree("irgb4");
  for (std::size_t n = 0; n < 4; ++n) EXPECT_EQ(est_canal_gradable(irgb4, n), n == 0) << n;
  const FicheAnalysee rgbw4 = integree("rgbw4");
  for (std::size_t n = 0; n < 4; ++n) EXPECT_TRUE(est_canal_gradable(rgbw4, n));
  const FicheAnalysee par7 = integree("par7");
  EXPECT_FALSE(est_canal_gradable(par7, 4));
  EXPECT_TRUE(est_canal_gradable(par7, 0));
  EXPECT_FALSE(est_canal_gradable(par7, 1));
}

TEST(Capacites, Lyre) {
  const Capacites c = lister_moteurs(integree("lyre"));
  EXPECT_EQ(c.couleur, "roue");
  EXPECT_EQ(c.roue.size(), 8u);
  ASSERT_EQ(c.motifs.size(), 8u);
  EXPECT_EQ(c.motifs[0], "Sans motif");
  EXPECT_EQ(c.zones, 0u);
  EXPECT_TRUE(c.pointe);
  EXPECT_EQ(c.bras, 0u);
  EXPECT_TRUE(c.sens);
  EXPECT_EQ(c.rotations, (std::vector<RotationPossible>{{"gaucheDroite", "Gauche-droite", "moteur"},
                                                        {"hautBas", "Haut-bas", "moteur"},
                                                        {"cercle", "Cercle", "figure"},
                                                        {"huit", "En huit", "figure"},
                                                        {"hasard", "Au hasard", "figure"}}));
  // The two lists agree on this lamp, but not on every lamp: they can differ in both order and
  // names, as the double head shows.
  EXPECT_EQ(c.moteurs, c.rotations);
  EXPECT_TRUE(c.allures.empty());
}

TEST(Capacites, DoubleTete) {
  const Capacites c = lister_moteurs(integree("doubleHead"));
  EXPECT_EQ(c.couleur, "libre");
  EXPECT_TRUE(c.roue.empty());
  // The button comes first among the rotations but last among the motors, where pan and tilt also
  // carry a suffix.
  EXPECT_EQ(ids(c.rotations), (V{"deuxTetes", "gaucheDroite", "hautBas", "cercle", "huit", "hasard"}));
  EXPECT_EQ(c.rotations[0], (RotationPossible{"deuxTetes", "Les deux têtes tournent", "bouton"}));
  EXPECT_EQ(noms(c.moteurs), (V{"Gauche-droite (X)", "Haut-bas (Y)", "Cercle", "En huit", "Au hasard",
                                "Les deux têtes tournent"}));
  ASSERT_EQ(c.allures.size(), 1u);
  EXPECT_EQ(c.allures[0].bouton, "deuxTetes");
  EXPECT_EQ(c.allures[0].noms, (V{"lente", "moyenne", "rapide"}));
  // The default is an index into the names, so 1 is "moyenne".
  EXPECT_EQ(c.allures[0].defaut, 1u);
}

TEST(Capacites, AraigneeEtBarres) {
  const Capacites m = lister_moteurs(integree("mini4"));
  EXPECT_EQ(m.couleur, "libre");
  EXPECT_TRUE(m.pointe);
  EXPECT_EQ(m.bras, 4u);
  // On this lamp with arms the base rotation is "pied", not "gaucheDroite". The wave and scissors
  // dances follow the arms; a lamp with a single arm gets neither.
  EXPECT_EQ(ids(m.rotations), (V{"pied", "bras1", "bras2", "bras3", "bras4", "brasVague", "brasCiseaux"}));
  EXPECT_EQ(noms(m.rotations), (V{"Le pied tourne", "Bras 1", "Bras 2", "Bras 3", "Bras 4", "Bras en vague",
                                  "Bras en ciseaux"}));
  const Capacites b = lister_moteurs(integree("barre4"));
  EXPECT_EQ(b.zones, 4u);
  EXPECT_EQ(b.couleur, "libre");
  const Capacites g = lister_moteurs(integree("gradateur1"));
  EXPECT_EQ(g.couleur, "aucune");
  EXPECT_EQ(g.zones, 0u);
  EXPECT_TRUE(g.rotations.empty());
  EXPECT_FALSE(g.sens);
}

TEST(Capacites, CasParticuliers) {
  // One arm only: bras1 and no dance; it does not point but its sense can be reversed.
  const Capacites un_bras = lister_moteurs(analyser_fiche(fiche("p", {{"", RoleCanal::tilt, 1, 0}})));
  EXPECT_EQ(ids(un_bras.rotations), (V{"bras1"}));
  EXPECT_FALSE(un_bras.pointe);
  EXPECT_TRUE(un_bras.sens);
  // Tilt without pan.
  const Capacites tilt = lister_moteurs(analyser_fiche(fiche("p", {{"", RoleCanal::tilt, 0, 0}})));
  EXPECT_EQ(ids(tilt.rotations), (V{"hautBas"}));
  EXPECT_TRUE(tilt.pointe);
  // Pan alone turns a lamp without arms left and right.
  EXPECT_EQ(ids(lister_moteurs(analyser_fiche(fiche("p", {{"", RoleCanal::pan, 0, 0}}))).rotations),
            (V{"gaucheDroite"}));
  // A wheel without a wheel channel and without red, green, blue: one tint, wheel listed.
  Profil roue = fiche("p", {{"", RoleCanal::blanc, 0, 0}});
  roue.roue = {{"a", 5, {}}, {"b", 1, {}}};
  const Capacites r = lister_moteurs(analyser_fiche(roue));
  EXPECT_EQ(r.couleur, "aucune");
  ASSERT_EQ(r.roue.size(), 2u);
  // The analysis has sorted the wheel, so b (1) now precedes a (5).
  EXPECT_EQ(r.roue[0].nom, "b");
  // Patterns listed only with a zone-0 motifs channel.
  Profil motifs = fiche("p", {{"", RoleCanal::rouge, 0, 0}});
  motifs.motifs = {{"Sans motif", 0}};
  EXPECT_TRUE(lister_moteurs(analyser_fiche(motifs)).motifs.empty());
}

// The pan channel's name, stripped of spaces and tabs at both ends, becomes a suffix in brackets.
// It is dropped when blank or when it contains "pan" in upper or lower case, even inside a word,
// as in "Spanned". Only the motors carry the suffix; the rotation keeps its plain name.
TEST(Capacites, SuffixesDesMoteurs) {
  struct Cas { const char* nom_pan; const char* attendu; };
  const Cas cas[] = {
      {"  Rotation de la base \t", "Gauche-droite (Rotation de la base)"},
      {"PAN 16 bits", "Gauche-droite"},
      {"   ", "Gauche-droite"},
      {"Spanned", "Gauche-droite"},
  };
  for (const auto& c : cas) {
    const Capacites cap = lister_moteurs(analyser_fiche(fiche("p", {{c.nom_pan, RoleCanal::pan, 0, 0}})));
    ASSERT_EQ(cap.moteurs.size(), 1u);
    EXPECT_EQ(cap.moteurs[0].nom, c.attendu) << c.nom_pan;
    EXPECT_EQ(cap.rotations[0].nom, "Gauche-droite");
  }
}

// The default speed is the first whose channel values equal the button's own. For b (1 at 5, 2 at
// 6), x sets only channel 1 and does not match; y and z both do, so y wins with index 1. For c
// neither speed matches, which gives 0. Button d has no speeds: it gets no entry among them but is
// still a motor.
TEST(Capacites, AllureParDefaut) {
  // Two channels, so that the numbers 1 and 2 used by the buttons both exist.
  Profil p = fiche("p", {{"", RoleCanal::fixe, 0, 0}, {"", RoleCanal::fixe, 0, 0}});
  Bouton b{"b", "B", {{1, 5}, {2, 6}}, {{"x", {{1, 5}}}, {"y", {{1, 5}, {2, 6}}}, {"z", {{1, 5}, {2, 6}}}}, "aide"};
  Bouton c{"c", "C", {{1, 5}}, {{"x", {{1, 6}}}, {"y", {{2, 5}}}}, ""};
  Bouton d{"d", "D", {{1, 5}}, {}, ""};
  p.boutons = {b, c, d};
  const Capacites cap = lister_moteurs(analyser_fiche(p));
  ASSERT_EQ(cap.allures.size(), 2u);
  EXPECT_EQ(cap.allures[0].defaut, 1u);
  EXPECT_EQ(cap.allures[0].aide, "aide");
  EXPECT_EQ(cap.allures[1].defaut, 0u);
  EXPECT_EQ(ids(cap.moteurs), (V{"b", "c", "d"}));
}
