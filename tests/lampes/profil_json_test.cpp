/*
 * Covers lamp sheets as JSON: strict and lenient reading, exact error messages, and writing as an
 * indented file, compact text or JSON value. lire and fichier are the two directions, and the
 * round trips over the built-in sheets join them. Most fields refuse a wrong type, while a
 * button's "allures" and "aide" fall back to empty.
 */
#include "lampes/profil_json.h"

#include <gtest/gtest.h>

#include "commun/json/ecrivain_compact.h"
#include "commun/json/ecriture.h"
#include "lampes/fiches_integrees.h"

using namespace lampes;

namespace {

Profil lire(std::string_view texte) { return lire_fiche(json::analyser(texte)); }

// Returns a plain marker when nothing is thrown, so a missing error shows up as a text mismatch.
std::string erreur(std::string_view texte) {
  try {
    lire(texte);
  } catch (const json::Erreur& e) {
    return e.what();
  }
  return "(aucune erreur)";
}

std::string fichier(const Profil& p) {
  json::Ecrivain e;
  ecrire_fiche(e, p);
  return e.resultat();
}

}  // namespace

TEST(ProfilJson, ObjetVideEtCanalMinimal) {
  const Profil p = lire("{}");
  EXPECT_EQ(p, Profil{});
  EXPECT_EQ(p.forme, FormeLampe::projecteur);
  const Profil q = lire(R"({"canaux":[{"nom":"a"}],"forme":"multiBras"})");
  ASSERT_EQ(q.canaux.size(), 1u);
  // An absent role reads as fixe, and absent numbers as 0.
  EXPECT_EQ(q.canaux[0], (Canal{"a", RoleCanal::fixe, 0, 0}));
  EXPECT_EQ(q.forme, FormeLampe::multiBras);
  // A role may also be an object with the role as its key and null as its value; any other
  // content, such as 1, is refused below.
  EXPECT_EQ(lire(R"({"canaux":[{"role":{"rouge":null}}]})").canaux[0].role, RoleCanal::rouge);
}

TEST(ProfilJson, ValeursStrictesRefusees) {
  // Names are case-sensitive, and a byte must be a whole number from 0 to 255 written without a
  // decimal point, so even 12.0 fails. A colour takes exactly four numbers. The array form has
  // nine places, one per field, so a tenth element is refused.
  const char* mauvais[] = {
      R"({"canaux":[{"role":"Rouge"}]})",
      R"({"canaux":[{"role":"gobo"}]})",
      R"({"canaux":[{"role":3}]})",
      R"({"canaux":[{"role":{"rouge":1}}]})",
      R"({"forme":"Lyre"})",
      R"({"motifs":[{"valeur":256}]})",
      R"({"motifs":[{"valeur":-1}]})",
      R"({"motifs":[{"valeur":12.5}]})",
      R"({"motifs":[{"valeur":12.0}]})",
      R"({"roue":[{"couleur":[1,2,3]}]})",
      R"({"roue":[{"couleur":[1,2,3,4,5]}]})",
      R"({"nom":null})",
      R"({"canaux":null})",
      R"({"boutons":[{"canaux":[{"canal":70000}]}]})",
      R"(["a","b","c","d","projecteur",[],[],[],[],"dixieme"])",
      R"("texte")",
  };
  for (const char* t : mauvais) EXPECT_THROW(lire(t), json::Erreur) << t;
  // A channel number may exceed 255, so 300 is read, whereas 70000 above does not fit in 16 bits.
  EXPECT_EQ(lire(R"({"boutons":[{"canaux":[{"canal":300,"valeur":12}]}]})").boutons[0].canaux[0],
            (Pose{300, 12}));
}

TEST(ProfilJson, MessagesDErreur) {
  EXPECT_EQ(erreur("{\"nom\":\"a\",\n\"nom\":\"b\"}"), "duplicate field `nom` at line 2 column 5");
  EXPECT_EQ(erreur(R"({"canaux":[{"role":"gobo"}]})"),
            "unknown variant `gobo`, expected one of `intensite`, `rouge`, `vert`, `bleu`, `blanc`, `ambre`, `uv`, "
            "`strobe`, `pan`, `panFin`, `tilt`, `tiltFin`, `vitesseMoteurs`, `roueCouleurs`, `motifs`, `fixe`, "
            "`laser`, `remiseAZero`, `interdit` at line 1 column 25");
  EXPECT_EQ(erreur("5"), "invalid type: integer `5`, expected struct Profil at line 1 column 1");
}

TEST(ProfilJson, ClesInconnuesIgnoreesMemeRepetees) {
  // Repeating a key is an error just for known fields; "couleurs" is unknown at the three levels
  // used here.
  const Profil p = lire(
      R"({"couleurs":1,"couleurs":[2],"nom":"n","canaux":[{"couleurs":0,"couleurs":1,"role":"pan"}],)"
      R"("boutons":[{"couleurs":null,"couleurs":2,"id":"b"}]})");
  EXPECT_EQ(p.nom, "n");
  EXPECT_EQ(p.canaux[0].role, RoleCanal::pan);
  EXPECT_EQ(p.boutons[0].id, "b");
}

TEST(ProfilJson, FormeTableau) {
  // Array elements fill the fields in file order, id then marque then nom, and the missing ones
  // keep their defaults.
  const Profil p = lire(R"(["x","y"])");
  EXPECT_EQ(p.id, "x");
  EXPECT_EQ(p.marque, "y");
  EXPECT_TRUE(p.nom.empty());
  EXPECT_EQ(lire(R"({"canaux":[["c","tilt",2,7]]})").canaux[0], (Canal{"c", RoleCanal::tilt, 2, 7}));
}

TEST(ProfilJson, ChampsToleresDuBouton) {
  struct Cas { const char* bouton; std::size_t allures; const char* aide; };
  // One unreadable entry empties the whole "allures" list: "a" is valid, but the 70000 in "b"
  // leaves 0 entries, not 1. The button itself remains in each case. The last row repeats "nom"
  // and still yields both entries.
  const Cas cas[] = {
      {R"({"aide":5})", 0, ""},
      {R"({"aide":null})", 0, ""},
      {R"({"aide":"Aide","allures":"texte"})", 0, "Aide"},
      {R"({"allures":null})", 0, ""},
      {R"({"allures":[{"nom":"a","canaux":[{"canal":1,"valeur":2}]},{"nom":"b","canaux":[{"canal":70000}]}]})", 0, ""},
      {R"({"allures":[{"nom":"a","canaux":[{"canal":1,"valeur":300}]}]})", 0, ""},
      {R"({"allures":[{"nom":"a","nom":"b","canaux":[]},{"nom":"c"}]})", 2, ""},
  };
  for (const auto& c : cas) {
    const std::string texte =
        std::string(R"({"boutons":[)") + c.bouton + "]}";
    const Profil p = lire(texte);
    ASSERT_EQ(p.boutons.size(), 1u) << c.bouton;
    EXPECT_EQ(p.boutons[0].allures.size(), c.allures) << c.bouton;
    EXPECT_EQ(p.boutons[0].aide, c.aide) << c.bouton;
  }
  // Inside a lenient value two equal keys keep the last.
  EXPECT_EQ(lire(R"({"boutons":[{"allures":[{"nom":"a","nom":"b"}]}]})").boutons[0].allures[0].nom, "b");
  // The button itself keeps its own entries.
  const Profil q = lire(R"({"boutons":[{"canaux":[{"canal":2,"valeur":3}],"allures":[{"canaux":[{"canal":70000}]}]}]})");
  EXPECT_EQ(q.boutons[0].canaux, (std::vector<Pose>{{2, 3}}));
  EXPECT_TRUE(q.boutons[0].allures.empty());
  // A malformed text still fails.
  EXPECT_THROW(lire(R"({"boutons":[{"allures":[1,]}]})"), json::Erreur);
}

TEST(ProfilJson, FormeFichierOctetParOctet) {
  Profil p;
  p.id = "perso-1";
  p.marque = "M";
  p.nom = "Lampe";
  p.forme = FormeLampe::lyre;
  p.canaux = {{"Rouge", RoleCanal::rouge, 1, 0}};
  p.roue = {{"Blanc", 0, {60, 60, 60, 255}}};
  // The first button has no allures and no aide, so both keys are left out of the text below; the
  // second has them. The sheet's own empty lists, such as "motifs", are written as [].
  p.boutons = {{"b", "B", {{1, 5}}, {}, ""}, {"c", "C", {}, {{"lente", {{1, 6}}}}, "Aide"}};
  const std::string attendu = R"({
  "id": "perso-1",
  "marque": "M",
  "nom": "Lampe",
  "note": "",
  "forme": "lyre",
  "canaux": [
    {
      "nom": "Rouge",
      "role": "rouge",
      "zone": 1,
      "repos": 0
    }
  ],
  "roue": [
    {
      "nom": "Blanc",
      "valeur": 0,
      "couleur": [
        60,
        60,
        60,
        255
      ]
    }
  ],
  "motifs": [],
  "boutons": [
    {
      "id": "b",
      "nom": "B",
      "canaux": [
        {
          "canal": 1,
          "valeur": 5
        }
      ]
    },
    {
      "id": "c",
      "nom": "C",
      "canaux": [],
      "allures": [
        {
          "nom": "lente",
          "canaux": [
            {
              "canal": 1,
              "valeur": 6
            }
          ]
        }
      ],
      "aide": "Aide"
    }
  ]
})";
  EXPECT_EQ(fichier(p), attendu);
  // Reading the text back gives an equal sheet, so the omitted keys return as empty values.
  EXPECT_EQ(lire(attendu), p);
}

TEST(ProfilJson, AllerRetourDesFichesIntegrees) {
  for (const Profil& p : fiches_integrees()) {
    EXPECT_EQ(lire(fichier(p)), p) << p.id;
    json::EcrivainCompact c;
    ecrire_fiche(c, p);
    EXPECT_EQ(lire(c.resultat()), p) << p.id;
    // The value form is a nlohmann value and must be converted to the type that lire_fiche reads.
    EXPECT_EQ(lire_fiche(json::depuis_nlohmann(fiche_en_valeur(p))), p) << p.id;
  }
}

TEST(ProfilJson, FormeValeurClesEnOrdreDOctets) {
  const auto fiches = fiches_integrees();
  const std::string texte = json::ecrire_compact(fiche_en_valeur(fiches.back()));
  // rfind with position 0 tests that the text starts this way: "boutons" sorts before the other
  // sheet keys, and "aide" before the other button keys.
  EXPECT_EQ(texte.rfind(R"({"boutons":[{"aide":"C’est)", 0), 0u) << texte;
  EXPECT_NE(texte.find(R"("canaux":[{"nom":"X","repos":0,"role":"pan","zone":0})"), std::string::npos);
  // "roue" sorts last, hence the closing brace right after it.
  EXPECT_NE(texte.find(R"(,"roue":[]})"), std::string::npos);
  // Index 10 is the lyre, which has the colour wheel that the double head lacks; this relies on
  // the order of the built-in list.
  const std::string lyre = json::ecrire_compact(fiche_en_valeur(fiches[10]));
  EXPECT_NE(lyre.find(R"({"couleur":[60,60,60,255],"nom":"Blanc","valeur":0})"), std::string::npos);
  Bouton sans{"b", "B", {}, {}, ""};
  EXPECT_EQ(json::ecrire_compact(boutons_en_valeur({sans})), R"([{"canaux":[],"id":"b","nom":"B"}])");
}

TEST(ProfilJson, ListeDeFiches) {
  EXPECT_EQ(lire_fiches(json::analyser("[{},{}]")).size(), 2u);
  EXPECT_THROW(lire_fiches(json::analyser("{}")), json::Erreur);
  // A single unreadable sheet fails the whole list.
  EXPECT_THROW(lire_fiches(json::analyser(R"([{},{"forme":"x"}])")), json::Erreur);
}
