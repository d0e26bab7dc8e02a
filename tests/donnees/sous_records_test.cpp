// The document's own small records: kept colours (strict), gaits and the listening choice
// (tolerant), read from text and written in both forms.
#include <gtest/gtest.h>

#include <limits>

#include "commun/json/ecriture.h"
#include "commun/json/valeur.h"
#include "moteur/allure_json.h"
#include "donnees/choix_rythme.h"
#include "donnees/couleur_gardee.h"

using namespace donnees;
using namespace moteur;

namespace {

json::Valeur lu(std::string_view texte) { return json::analyser(texte); }

// The file-layout text of one record written inside an otherwise empty object.
template <class F>
std::string dans_objet(F ecrire) {
  // The record writers emit their own key before the value, so they need an object already open
  // around them.
  json::Ecrivain e;
  e.debut_objet();
  ecrire(e);
  e.fin_objet();
  return e.resultat();
}

}  // namespace

// Missing parts take an empty name or four zeros. Unknown keys are ignored even when repeated, and
// an array gives the name first, then the colour.
TEST(CouleursGardees, FormesObjetEtTableauEtCouleurAbsente) {
  const auto liste = lire_couleurs_gardees(lu(R"([{"nom":"Rose"},["Rose",[1,2,3,4]],{"couleur":[9,8,7,6],"x":1,"x":2}])"));
  ASSERT_EQ(liste.size(), 3u);
  EXPECT_EQ(liste[0], (CouleurGardee{"Rose", {0, 0, 0, 0}}));
  EXPECT_EQ(liste[1], (CouleurGardee{"Rose", {1, 2, 3, 4}}));
  EXPECT_EQ(liste[2], (CouleurGardee{"", {9, 8, 7, 6}}));
}

// Unlike allures and the listening choice, one faulty colour fails the whole list. The cases cover
// a colour that is too short, a component above 255, a null name, an object instead of the list, a
// repeated known key, an extra array value and an entry that is not a record.
TEST(CouleursGardees, FautesQuiEchouent) {
  for (const char* texte : {R"([{"couleur":[1,2,3]}])", R"([{"couleur":[1,2,3,256]}])", R"([{"nom":null}])",
                            R"({"nom":"a"})", R"([{"nom":"a","nom":"b"}])", R"([["a",[0,0,0,0],3]])", "[5]"}) {
    EXPECT_THROW(lire_couleurs_gardees(lu(texte)), json::Erreur) << texte;
  }
}

// The file keeps declaration order, name before colour; the value form sorts its keys, so couleur
// comes first. Quotes in the name are escaped in both.
TEST(CouleursGardees, Ecriture) {
  const std::vector<CouleurGardee> c = {{"Ciel \"bleu\"", {0, 128, 255, 1}}};
  EXPECT_EQ(dans_objet([&](json::Ecrivain& e) { ecrire_couleurs_gardees(e, c); }),
            "{\n  \"couleurs\": [\n    {\n      \"nom\": \"Ciel \\\"bleu\\\"\",\n      \"couleur\": [\n"
            "        0,\n        128,\n        255,\n        1\n      ]\n    }\n  ]\n}");
  EXPECT_EQ(couleurs_gardees_en_valeur(c).dump(), R"([{"couleur":[0,128,255,1],"nom":"Ciel \"bleu\""}])");
}

TEST(Allures, EntreesIllisiblesEcarteesLesAutresGardees) {
  // l1 and l5 are not records, and l3 has five values for a record of four, so these three are
  // dropped. An empty object or array is a valid entry with all defaults, which keeps l2 and l4.
  const auto a = lire_allures(lu(R"({"l1":5,"l2":{},"l3":[{},null,true,{},9],"l4":[],"l5":"x"})"));
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a.at("l2"), Allure{});
  EXPECT_EQ(a.at("l4"), Allure{});
  EXPECT_TRUE(lire_allures(lu("[]")).empty());
  EXPECT_TRUE(lire_allures(lu("null")).empty());
}

TEST(Allures, ChampsTolerants) {
  // Inside an entry the tolerance goes down to single values. "vite" loses only its own speed.
  // Among the buttons, 300 and -1 do not fit in a byte and 1.0 is not an integer, so just "un" and
  // "cinq" remain. The number 1 is not taken as true for sensInverse.
  const auto a = lire_allures(lu(R"({"b":{"vitesses":{"pied":4,"cercle":"vite","bras1":2.5},"ampleur":"grand",
    "sensInverse":1,"boutons":{"un":2,"deux":300,"trois":1.0,"quatre":-1,"cinq":255}},
    "a":{"vitesses":[1],"ampleur":0.5,"sensInverse":true,"boutons":"x"},
    "a":{"vitesses":{"hautBas":1e40},"ampleur":null}})"));
  ASSERT_EQ(a.size(), 2u);
  const Allure& b = a.at("b");
  EXPECT_EQ(b.vitesses, (std::map<std::string, float>{{"bras1", 2.5f}, {"pied", 4.0f}}));
  EXPECT_FALSE(b.ampleur.has_value());
  EXPECT_FALSE(b.sensInverse);
  EXPECT_EQ(b.boutons, (std::map<std::string, std::uint8_t>{{"cinq", 255}, {"un", 2}}));
  // Of two equal lamp ids the last one counts; a speed beyond the 32-bit range saturates.
  const Allure& second = a.at("a");
  // The last "a" replaces the first as a whole, without merging: the 0.5 and the true given
  // earlier are gone.
  EXPECT_EQ(second.vitesses.at("hautBas"), std::numeric_limits<float>::max());
  EXPECT_FALSE(second.ampleur.has_value());
  EXPECT_FALSE(second.sensInverse);
}

TEST(Allures, FormeTableauEtCleRepeteeDansUneAllure) {
  // Array order is speeds, amplitude, direction, buttons. In "y" the repeated key is allowed and
  // the last value, 0.2, wins.
  const auto a = lire_allures(lu(R"({"x":[{"pied":1},0.25,true,{"b":1}],"y":{"ampleur":0.1,"ampleur":0.2}})"));
  EXPECT_EQ(a.at("x"), (Allure{{{"pied", 1.0f}}, 0.25f, true, {{"b", 1}}}));
  EXPECT_EQ(a.at("y").ampleur, 0.2f);
  // Reading a single gait does throw on a value that is not a record; it is lire_allures that
  // turns such entries into omissions.
  EXPECT_THROW(lire_allure(lu("3")), json::Erreur);
}

TEST(Allures, EcritureFichierEtValeur) {
  Allures a;
  // l2 is inserted first on purpose: both outputs must still list l1 before it, and "cercle"
  // before "pied". The 0.1 is short in the file but shows its widened digits in the value form,
  // and an absent amplitude is written as null rather than left out.
  a["l2"] = Allure{{{"pied", 4.0f}, {"cercle", 0.1f}}, std::nullopt, false, {{"b", 2}}};
  a["l1"] = Allure{{}, 0.5f, true, {}};
  EXPECT_EQ(dans_objet([&](json::Ecrivain& e) { ecrire_allures(e, a); }),
            "{\n  \"allures\": {\n    \"l1\": {\n      \"vitesses\": {},\n      \"ampleur\": 0.5,\n"
            "      \"sensInverse\": true,\n      \"boutons\": {}\n    },\n    \"l2\": {\n      \"vitesses\": {\n"
            "        \"cercle\": 0.1,\n        \"pied\": 4.0\n      },\n      \"ampleur\": null,\n"
            "      \"sensInverse\": false,\n      \"boutons\": {\n        \"b\": 2\n      }\n    }\n  }\n}");
  EXPECT_EQ(json::ecrire_compact(allures_en_valeur(a)),
            R"({"l1":{"ampleur":0.5,"boutons":{},"sensInverse":true,"vitesses":{}},)"
            R"("l2":{"ampleur":null,"boutons":{"b":2},"sensInverse":false,"vitesses":{"cercle":0.10000000149011612,"pied":4.0}}})");
}

TEST(ChoixRythme, UnePartieFautiveDonneLeChoixParDefautEntier) {
  // Each text has one fault: a delay as a string, a bare number, a non-text lamp id, a null name,
  // a sixth array value, a null delay. The valid "micro" beside it must not survive, so no
  // half-read choice is ever used.
  for (const char* texte : {R"({"entree":"micro","retard":"10"})", "7", R"({"entree":"micro","sans":[1]})",
                            R"({"micro":null})", R"(["micro","m",[],0,5,6])", R"({"entree":"micro","retard":null})"}) {
    EXPECT_EQ(lire_choix_rythme(lu(texte)), choix_rythme_par_defaut()) << texte;
  }
  EXPECT_EQ(choix_rythme_par_defaut(), (ChoixRythme{"sortie", "", {}, 0.0f, 5}));
}

// Sensitivity is the exception to the all-or-nothing rule: a wrong type gives 5 for this field
// alone and the rest of the choice stays. Numbers are rounded, then held between 1 and 10. Halves
// move away from zero: 2.5 gives 3, where rounding to even would give 2.
TEST(ChoixRythme, Sensibilite) {
  const struct {
    const char* valeur;
    int attendue;
  } cas[] = {{"2.5", 3}, {"0", 1}, {"99", 10}, {"\"7\"", 5}, {"7.5", 8}, {"-3", 1}, {"null", 5}, {"6", 6},
             {"1e300", 10}, {"-0.5", 1}, {"[]", 5}};
  for (const auto& c : cas) {
    const std::string texte = std::string(R"({"entree":"micro","sans":["a"],"sensibilite":)") + c.valeur + "}";
    const ChoixRythme r = lire_choix_rythme(lu(texte));
    EXPECT_EQ(r.sensibilite, c.attendue) << c.valeur;
    EXPECT_EQ(r.entree, "micro") << c.valeur;
    EXPECT_EQ(r.sans, std::vector<std::string>{"a"});
  }
  // Infinity is treated as no number and gives the middle value 5, while a huge finite 1e300 is
  // clamped to 10.
  EXPECT_EQ(sensibilite_bornee(std::numeric_limits<double>::infinity()), 5);
  EXPECT_EQ(sensibilite_bornee(std::numeric_limits<double>::quiet_NaN()), 5);
  EXPECT_EQ(sensibilite_bornee(std::nullopt), 5);
}

TEST(ChoixRythme, FormeTableauEtEcritures) {
  // The array order is entree, micro, sans, retard, sensibilite. The integer 120 is accepted for
  // the delay and written back as 120.0.
  const ChoixRythme r = lire_choix_rythme(lu(R"(["micro","Micro USB",["l1","l2"],120,3])"));
  EXPECT_EQ(r, (ChoixRythme{"micro", "Micro USB", {"l1", "l2"}, 120.0f, 3}));
  EXPECT_EQ(dans_objet([&](json::Ecrivain& e) { ecrire_choix_rythme(e, r); }),
            "{\n  \"rythme\": {\n    \"entree\": \"micro\",\n    \"micro\": \"Micro USB\",\n    \"sans\": [\n"
            "      \"l1\",\n      \"l2\"\n    ],\n    \"retard\": 120.0,\n    \"sensibilite\": 3\n  }\n}");
  EXPECT_EQ(json::ecrire_compact(convertir_choix_rythme(r)),
            R"({"entree":"micro","micro":"Micro USB","retard":120.0,"sans":["l1","l2"],"sensibilite":3})");
}

// A delay the reader could not accept would reset the entire choice to its default, so the writers
// must replace it with a finite number.
TEST(ChoixRythme, UnRetardNonFiniResteLisible) {
  ChoixRythme r;
  r.retard = std::numeric_limits<float>::infinity();
  const std::string texte = dans_objet([&](json::Ecrivain& e) { ecrire_choix_rythme(e, r); });
  // The parsed tree is a temporary that lives until the end of this statement, so the member has
  // to be read here and not kept through a pointer for later.
  const ChoixRythme relu = lire_choix_rythme(*lu(texte).membre("rythme"));
  EXPECT_EQ(relu.retard, std::numeric_limits<float>::max());
  r.retard = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(convertir_choix_rythme(r)["retard"], 0.0);
}
