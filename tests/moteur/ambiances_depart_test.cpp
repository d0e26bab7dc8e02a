/*
 * Checks the nine starting scenes built for a list of lamps against JSON text assembled by hand. A
 * list and the built-in library go into entrees_de_depart, which yields the known lamps with their
 * ranks, or into ambiances_de_depart, whose scenes ecrire_ambiances_de_depart turns into text. The
 * helpers R and A rebuild that text piece by piece, so key order and number formatting are checked
 * along with the values. Other tests pick scenes by position, which makes the order of the nine
 * part of what is checked. The library is the one shared state, built on first use.
 */
#include "moteur/ambiances_depart.h"

#include <gtest/gtest.h>

using namespace lampes;
using namespace moteur;

namespace {

// Gives every lamp address 1, so lamps in one list overlap; expectations in these tests must not
// depend on addresses.
LampeLue lampe(std::string id, std::string profil) {
  LampeLue l;
  l.id = std::move(id);
  l.nom = "Lampe " + l.id;
  l.profil = std::move(profil);
  l.adresse = 1;
  return l;
}

const BibliothequeFiches& integrees() {
  // Built on the first call and kept until the program ends, so references to it stay valid from
  // one test to the next.
  static const BibliothequeFiches b = construire_bibliotheque({});
  return b;
}

// One setting in its compact form: the thirteen written keys, in declaration order. Numbers
// are given as they are written.
std::string R(std::string couleur, std::string force, std::string effet = "fixe", std::string vitesse = "4.0",
              std::string mouvement = "immobile", std::string ampleur = "0.5", std::string vm = "3.0",
              std::string bras = "immobiles", std::string dessin = "uni") {
  // x, y and motif are written as fixed text, so a scene that moves the resting point or picks a
  // pattern fails the comparison. To reach a late argument such as dessin, a call must spell out
  // the ones before it, even where they keep their defaults.
  return R"({"allumee":true,"couleur":[)" + couleur + R"(],"force":)" + force + R"(,"effet":")" + effet +
         R"(","vitesse":)" + vitesse + R"(,"mouvement":")" + mouvement + R"(","x":0.5,"y":0.5,"ampleur":)" +
         ampleur + R"(,"vitesseMouvement":)" + vm + R"(,"motif":0,"bras":")" + bras + R"(","dessin":")" + dessin +
         R"("})";
}

std::string A(std::string cle, std::string nom, std::string scene) {
  // scene is the inside of the object, without its braces; an empty text gives "scene":{}, which
  // the empty-room test uses.
  return R"({"id":"depart-)" + cle + R"(","nom":")" + nom + R"(","scene":{)" + scene + "}}";
}

}  // namespace

TEST(AmbiancesDeDepart, UnReglageEcritEnEntier) {
  // Checks the helper R itself against one setting written out in full, so a slip in it shows here
  // and not as a long difference in the room test.
  EXPECT_EQ(R("60,60,60,255", "100.0"),
            R"({"allumee":true,"couleur":[60,60,60,255],"force":100.0,"effet":"fixe","vitesse":4.0,)"
            R"("mouvement":"immobile","x":0.5,"y":0.5,"ampleur":0.5,"vitesseMouvement":3.0,"motif":0,)"
            R"("bras":"immobiles","dessin":"uni"})");
}

// A par, an RGB lamp, a bar and a moving head, a lamp of unknown type, and a second RGB lamp
// whose id sorts first: per-class ranks, alternation, lamps left out, ids in byte order.
TEST(AmbiancesDeDepart, SalleParRgbBarreLyre) {
  // Ranks follow this list while the written keys follow the ids, so a comes first in the text but
  // has rank 2. In "ocean" that gives p blue at speed 2.0, r1 cyan at 2.5 and a blue at 3.0: the
  // colour alternates with the rank and the speed climbs with it. The moving head l is missing
  // from "accueil" and "tamise", and x from all nine scenes.
  const std::vector<LampeLue> salle = {lampe("p", "par"),  lampe("r1", "rgb3"),    lampe("b", "barre4"),
                                       lampe("l", "lyre"), lampe("x", "inconnu"), lampe("a", "rgb3")};
  // Ranks: class 0 p 0, r1 1, a 2; class 1 b 0; class 2 l 0.
  const std::string attendu =
      "[" +
      A("plein-feu", "Plein feu",
        R"("a":)" + R("60,60,60,255", "100.0") + R"(,"b":)" + R("60,60,60,255", "100.0") + R"(,"l":)" +
            R("60,60,60,255", "100.0") + R"(,"p":)" + R("60,60,60,255", "100.0") + R"(,"r1":)" +
            R("60,60,60,255", "100.0")) +
      "," +
      A("accueil", "Accueil",
        R"("a":)" + R("180,95,0,230", "45.0") + R"(,"b":)" + R("255,120,0,0", "35.0") + R"(,"p":)" +
            R("180,95,0,230", "45.0") + R"(,"r1":)" + R("180,95,0,230", "45.0")) +
      "," +
      A("tamise", "Tamisé",
        R"("a":)" + R("255,120,0,0", "22.0") + R"(,"b":)" + R("255,0,0,0", "18.0") + R"(,"p":)" +
            R("255,120,0,0", "22.0") + R"(,"r1":)" + R("255,70,0,0", "22.0")) +
      "," +
      A("ocean", "Océan",
        R"("a":)" + R("0,0,255,0", "75.0", "respire", "3.0") + R"(,"b":)" +
            R("0,200,255,0", "80.0", "fixe", "2.0", "immobile", "0.5", "3.0", "immobiles", "vague") + R"(,"l":)" +
            R("0,200,255,0", "70.0", "fixe", "4.0", "hasard", "0.6", "2.0") + R"(,"p":)" +
            R("0,0,255,0", "75.0", "respire", "2.0") + R"(,"r1":)" + R("0,200,255,0", "75.0", "respire", "2.5")) +
      "," +
      A("coucher", "Coucher de soleil",
        R"("a":)" + R("255,70,0,0", "70.0") + R"(,"b":)" +
            R("255,70,0,0", "70.0", "fixe", "1.5", "immobile", "0.5", "3.0", "immobiles", "vague") + R"(,"l":)" +
            R("255,120,0,0", "60.0", "fixe", "4.0", "cercle", "0.6", "1.5") + R"(,"p":)" + R("255,70,0,0", "70.0") +
            R"(,"r1":)" + R("255,30,120,20", "70.0")) +
      "," +
      A("romantique", "Romantique",
        R"("a":)" + R("255,30,120,20", "60.0", "respire", "2.0") + R"(,"b":)" + R("255,30,120,20", "45.0") +
            R"(,"l":)" + R("255,0,0,0", "55.0", "fixe", "4.0", "huit", "0.6", "1.5") + R"(,"p":)" +
            R("255,30,120,20", "60.0", "respire", "2.0") + R"(,"r1":)" + R("255,0,0,0", "60.0", "respire", "2.0")) +
      "," +
      A("fete", "Fête",
        R"("a":)" + R("255,0,0,0", "100.0", "arcEnCiel", "6.0") + R"(,"b":)" +
            R("255,0,0,0", "100.0", "fixe", "6.0", "immobile", "0.5", "3.0", "immobiles", "arcEnCiel") +
            R"(,"l":)" + R("255,0,0,0", "100.0", "arcEnCiel", "6.0", "huit", "0.6", "6.0", "vague") + R"(,"p":)" +
            R("255,0,0,0", "100.0", "arcEnCiel", "6.0") + R"(,"r1":)" + R("255,0,0,0", "100.0", "arcEnCiel", "6.0")) +
      "," +
      A("piste", "Piste de danse",
        R"("a":)" + R("0,0,255,0", "100.0", "multicolore", "7.0") + R"(,"b":)" +
            R("0,0,255,0", "100.0", "multicolore", "7.0", "immobile", "0.5", "3.0", "immobiles", "chenille") +
            R"(,"l":)" + R("0,0,255,0", "100.0", "multicolore", "6.0", "cercle", "0.6", "7.0", "ciseaux") +
            R"(,"p":)" + R("0,0,255,0", "100.0", "multicolore", "7.0") + R"(,"r1":)" +
            R("0,0,255,0", "100.0", "multicolore", "7.0")) +
      "," +
      A("orage", "Orage",
        R"("a":)" + R("0,10,120,0", "100.0", "orage") + R"(,"b":)" + R("0,10,120,0", "100.0", "orage") +
            R"(,"l":)" + R("0,0,255,0", "100.0", "orage", "4.0", "hasard", "0.6", "5.0") + R"(,"p":)" +
            R("0,10,120,0", "100.0", "orage") + R"(,"r1":)" + R("0,10,120,0", "100.0", "orage")) +
      "]";
  // The comparison covers the whole text, so an extra space, a reordered key or 100 written for
  // 100.0 fails it.
  EXPECT_EQ(ecrire_ambiances_de_depart(ambiances_de_depart(salle, integrees())), attendu);
}

TEST(AmbiancesDeDepart, SalleVideNeufAmbiancesVides) {
  // Lamps of unknown type are skipped, but the nine scenes are still written, each with an empty
  // scene object.
  EXPECT_EQ(ecrire_ambiances_de_depart(ambiances_de_depart({lampe("x", "inconnu")}, integrees())),
            "[" + A("plein-feu", "Plein feu", "") + "," + A("accueil", "Accueil", "") + "," +
                A("tamise", "Tamisé", "") + "," + A("ocean", "Océan", "") + "," +
                A("coucher", "Coucher de soleil", "") + "," + A("romantique", "Romantique", "") + "," +
                A("fete", "Fête", "") + "," + A("piste", "Piste de danse", "") + "," + A("orage", "Orage", "") +
                "]");
}

TEST(AmbiancesDeDepart, ClassesDesTypes) {
  const struct {
    const char* profil;
    ClasseLampe classe;
  } cas[] = {
      {"par", ClasseLampe::simple},    {"rgb3", ClasseLampe::simple},      {"gradateur1", ClasseLampe::simple},
      {"barre4", ClasseLampe::zonee},  {"barre", ClasseLampe::zonee},      {"lyre", ClasseLampe::mobile},
      {"mini4", ClasseLampe::mobile},  {"doubleHead", ClasseLampe::mobile},
  };
  // The found type is dereferenced at once, so each id in the table must exist in the built-in
  // library.
  for (const auto& c : cas) EXPECT_EQ(classe_de_lampe(*trouver_fiche(integrees(), c.profil)), c.classe) << c.profil;

  // One colour zone only is not zoned; one arm alone makes a lamp move.
  Profil une_zone;
  une_zone.id = "perso-1";
  une_zone.canaux = {{"R", RoleCanal::rouge, 1, 0}, {"V", RoleCanal::vert, 1, 0}};
  EXPECT_EQ(classe_de_lampe(analyser_fiche(une_zone)), ClasseLampe::simple);
  // Starts from the one-zone lamp and adds a single tilt channel, so that channel alone accounts
  // for the change from simple to mobile.
  Profil un_bras = une_zone;
  un_bras.canaux.push_back({"Bras", RoleCanal::tilt, 1, 0});
  EXPECT_EQ(classe_de_lampe(analyser_fiche(un_bras)), ClasseLampe::mobile);
}

// Ranks count per class, and only lamps of a known type; copies are not lamps of their own.
TEST(AmbiancesDeDepart, RangsParClasse) {
  // Three copies still take one rank: c gets 1 and the next RGB lamp gets 2, not 4.
  LampeLue copies = lampe("c", "rgb3");
  copies.exemplaires = 3;
  const auto entrees = entrees_de_depart(
      {lampe("x", "inconnu"), lampe("r1", "rgb3"), lampe("b", "barre4"), copies, lampe("r3", "rgb3"),
       lampe("r4", "rgb3")},
      integrees());
  // Six lamps go in and the unknown one is dropped. This must stop the test on failure, because
  // the loop indexes attendu by the number of entries.
  ASSERT_EQ(entrees.size(), 5u);
  // The entries keep the order of the list. The bar b starts its own class at 0 and does not
  // advance the count of the RGB lamps around it.
  const std::pair<const char*, std::size_t> attendu[] = {{"r1", 0}, {"b", 0}, {"c", 1}, {"r3", 2}, {"r4", 3}};
  for (std::size_t i = 0; i < entrees.size(); ++i) {
    EXPECT_EQ(entrees[i].id, attendu[i].first);
    EXPECT_EQ(entrees[i].rang, attendu[i].second) << entrees[i].id;
  }
  // Ocean's speed cycles with the rank modulo 3: the fourth lamp is back to 2.
  const auto ambiances = ambiances_de_depart({lampe("a", "rgb3"), lampe("b", "rgb3"), lampe("c", "rgb3"),
                                              lampe("d", "rgb3")},
                                             integrees());
  // Position 3 is "ocean", the fourth scene in the written order.
  const moteur::Scene& ocean = ambiances[3].scene;
  // The speed is 2 + 0.5 × (rank modulo 3), and these values are exact in a float, so plain
  // equality holds.
  EXPECT_EQ(ocean.at("a").vitesse, 2.0f);
  EXPECT_EQ(ocean.at("b").vitesse, 2.5f);
  EXPECT_EQ(ocean.at("c").vitesse, 3.0f);
  EXPECT_EQ(ocean.at("d").vitesse, 2.0f);
  // Rank 3 is odd and gets the second colour, though its speed is back to that of rank 0: colour
  // and speed cycle independently.
  EXPECT_EQ(ocean.at("d").couleur, (moteur::Couleur{0, 200, 255, 0}));
}

// Two lamps sharing one id: the later one's setting is kept.
TEST(AmbiancesDeDepart, IdEnDoubleGardeLaDerniere) {
  const auto ambiances = ambiances_de_depart({lampe("m", "rgb3"), lampe("m", "lyre")}, integrees());
  // Position 7 is "piste", where a moving lamp circles; finding that movement proves that the lyre
  // replaced the RGB lamp under the shared id.
  EXPECT_EQ(ambiances[7].scene.at("m").mouvement, moteur::Mouvement::cercle);
  // In "accueil" the moving lamp gets nothing, so the first one's setting stays.
  EXPECT_EQ(ambiances[1].scene.at("m").couleur, (moteur::Couleur{180, 95, 0, 230}));
}
