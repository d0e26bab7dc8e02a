/*
 * Turns settings, scenes and ambiances from JSON into structs and back, and pins down what the
 * reader refuses, what it forgives and the exact text the writers give. Text is parsed by
 * json::analyser, then read by a lire_ function; a failure at either step surfaces as
 * json::Erreur. Writing has three routes: compact text, an Ecrivain that indents, and a converted
 * value whose setting keys come out sorted. One scene is sent through the three of them and must
 * read back equal.
 */
#include "moteur/reglage_json.h"

#include <gtest/gtest.h>

#include <cmath>

#include "commun/json/ecriture.h"

using namespace moteur;

namespace {

Reglage lire(std::string_view texte) { return lire_reglage(json::analyser(texte)); }
// Passing through json::comme_arbre settles repeated keys first, the last one winning, where lire
// refuses a repeated field.
Reglage lire_recu(std::string_view texte) { return lire_reglage(json::comme_arbre(json::analyser(texte))); }

// Gives the error text, or a marker that no expected message matches, so that a missing error
// fails the comparison.
std::string message(std::string_view texte) {
  try {
    lire(texte);
  } catch (const json::Erreur& e) {
    return e.message();
  }
  return "(aucune erreur)";
}

// The thirteen keys of a default setting; sensInverse, vitesseBras, passage and passageSansNoir
// are left out while at their defaults.
const char* const DEFAUT_COMPACT =
    R"({"allumee":false,"couleur":[255,0,0,0],"force":80.0,"effet":"fixe","vitesse":4.0,"mouvement":"immobile",)"
    R"("x":0.5,"y":0.5,"ampleur":0.5,"vitesseMouvement":3.0,"motif":0,"bras":"immobiles","dessin":"uni"})";

}  // namespace

TEST(Reglage, ObjetVideEtDefauts) {
  EXPECT_EQ(lire("{}"), Reglage{});
  // An array is read by position, and an empty one leaves the defaults in place.
  EXPECT_EQ(lire("[]"), Reglage{});
  const Scene s = lire_scene(json::analyser(R"({"l1":{}})"));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s.at("l1"), Reglage{});
  EXPECT_FALSE(s.at("l1").allumee);
  EXPECT_EQ(s.at("l1").couleur, (Couleur{255, 0, 0, 0}));
}

TEST(Reglage, ChampsStricts) {
  EXPECT_EQ(lire(R"({"force":100})").force, 100.0f);
  EXPECT_EQ(lire(R"({"force":-2.5e1,"motif":255,"effet":"multicolore","mouvement":"hasard","bras":"ciseaux",)"
                 R"("dessin":"gouttes","allumee":true})"),
            ([] {
              Reglage r;
              // Reading does not clamp: -2.5e1 is kept as -25.
              r.force = -25;
              r.motif = 255;
              r.effet = Effet::multicolore;
              r.mouvement = Mouvement::hasard;
              r.bras = Bras::ciseaux;
              r.dessin = Dessin::gouttes;
              r.allumee = true;
              return r;
            }()));
  // Type and spelling must match exactly: 255.5 and 2.5 are not whole, 256 is above a byte, -1 is
  // below zero and `Fixe` has the wrong case. The last entry is an array of eighteen values, one
  // more than there are fields.
  const char* mauvais[] = {
      R"({"force":null})",          R"({"force":"80"})",           R"({"couleur":[1,2,3]})",
      R"({"couleur":[1,2,3,4,5]})", R"({"couleur":[256,0,0,0]})",  R"({"couleur":[255.5,0,0,0]})",
      R"({"motif":2.5})",           R"({"motif":-1})",             R"({"effet":"Fixe"})",
      R"({"effet":"pluie"})",       R"({"allumee":1})",            R"({"allumee":null})",
      R"(null)",                    R"("fixe")",
      R"([false,[255,0,0,0],80,"fixe",4,"immobile",0.5,0.5,0.5,3,0,"immobiles","uni",false,null,0,false,1])",
  };
  for (const char* t : mauvais) EXPECT_THROW(lire(t), json::Erreur) << t;
  EXPECT_EQ(message(R"({"effet":"Fixe"})"),
            "unknown variant `Fixe`, expected one of `fixe`, `respire`, `clignote`, `coeur`, `bougie`, "
            "`arcEnCiel`, `orage`, `multicolore`");
  EXPECT_EQ(message(R"({"bras":"x"})"), "unknown variant `x`, expected one of `immobiles`, `vague`, `ciseaux`");
  // Seventeen values in order.
  const Reglage r = lire(R"([true,[1,2,3,4],50,"respire",5,"cercle",0.1,0.2,0.3,6,2,"vague","chenille",true,7,0.5,true])");
  EXPECT_TRUE(r.allumee);
  EXPECT_EQ(r.dessin, Dessin::chenille);
  // Position 15 is vitesseBras and 17 is passageSansNoir: the fields that may be omitted in
  // writing follow the thirteen fixed ones.
  EXPECT_EQ(r.vitesseBras, 7.0f);
  EXPECT_TRUE(r.passageSansNoir);
}

TEST(Reglage, ChampsTolerants) {
  // Each row states the four tolerant fields, so a bad value must fall back to its own default
  // without disturbing the others. In the last row, a key repeated inside the ignored object is no
  // error either.
  struct Cas { const char* texte; bool sens; std::optional<float> vitesse_bras; float passage; bool sans_noir; };
  const Cas cas[] = {
      {R"({"passage":null})", false, std::nullopt, 0, false},
      {R"({"passage":"0.5"})", false, std::nullopt, 0, false},
      {R"({"passage":true})", false, std::nullopt, 0, false},
      {R"({"passage":0.25})", false, std::nullopt, 0.25f, false},
      {R"({"vitesseBras":null})", false, std::nullopt, 0, false},
      {R"({"vitesseBras":"3"})", false, std::nullopt, 0, false},
      {R"({"vitesseBras":3})", false, 3.0f, 0, false},
      {R"({"sensInverse":1})", false, std::nullopt, 0, false},
      {R"({"sensInverse":true})", true, std::nullopt, 0, false},
      {R"({"passageSansNoir":"oui"})", false, std::nullopt, 0, false},
      {R"({"passageSansNoir":true,"sensInverse":{"a":1,"a":2}})", false, std::nullopt, 0, true},
  };
  for (const auto& c : cas) {
    const Reglage r = lire(c.texte);
    EXPECT_EQ(r.sensInverse, c.sens) << c.texte;
    EXPECT_EQ(r.vitesseBras, c.vitesse_bras) << c.texte;
    EXPECT_EQ(r.passage, c.passage) << c.texte;
    EXPECT_EQ(r.passageSansNoir, c.sans_noir) << c.texte;
  }
  EXPECT_THROW(lire(R"({"passage":[1,}})"), json::Erreur);  // malformed text still fails
}

TEST(Reglage, ClesRepetees) {
  EXPECT_EQ(message(R"({"force":10,"force":20})"), "duplicate field `force`");
  EXPECT_EQ(lire_recu(R"({"force":10,"force":20})").force, 20.0f);
  EXPECT_EQ(lire(R"({"inconnue":1,"inconnue":[{}],"force":5})").force, 5.0f);
  // A repeated lamp id is no error, unlike a repeated field: the later entry replaces the first.
  const Scene s = lire_scene(json::analyser(R"({"l":{"force":1},"l":{"force":2}})"));
  EXPECT_EQ(s.at("l").force, 2.0f);
  EXPECT_THROW(lire_scene(json::analyser("[]")), json::Erreur);
}

TEST(Reglage, EcritureDesTreizeClesEtDesOmissions) {
  EXPECT_EQ(ecrire_reglage_compact(Reglage{}), DEFAUT_COMPACT);
  Reglage r;
  // -0.0 compares equal to 0, so passage counts as default and is left out.
  r.passage = -0.0f;
  EXPECT_EQ(ecrire_reglage_compact(r), DEFAUT_COMPACT);
  r.passage = 0.25f;
  r.sensInverse = true;
  r.vitesseBras = 2;
  r.passageSansNoir = true;
  const std::string compact = ecrire_reglage_compact(r);
  EXPECT_EQ(compact.substr(compact.find("\"dessin\"")),
            R"("dessin":"uni","sensInverse":true,"vitesseBras":2.0,"passage":0.25,"passageSansNoir":true})");

  json::Ecrivain e;
  ecrire_reglage(e, Reglage{});
  EXPECT_EQ(e.resultat(), R"({
  "allumee": false,
  "couleur": [
    255,
    0,
    0,
    0
  ],
  "force": 80.0,
  "effet": "fixe",
  "vitesse": 4.0,
  "mouvement": "immobile",
  "x": 0.5,
  "y": 0.5,
  "ampleur": 0.5,
  "vitesseMouvement": 3.0,
  "motif": 0,
  "bras": "immobiles",
  "dessin": "uni"
})");
}

TEST(Reglage, FormeValeur) {
  Reglage r;
  // The value form holds doubles, so 0.3f comes out as 0.30000001192092896.
  r.passage = 0.3f;
  EXPECT_EQ(json::ecrire_compact(convertir_reglage(r)),
            R"({"allumee":false,"ampleur":0.5,"bras":"immobiles","couleur":[255,0,0,0],"dessin":"uni",)"
            R"("effet":"fixe","force":80.0,"motif":0,"mouvement":"immobile","passage":0.30000001192092896,)"
            R"("vitesse":4.0,"vitesseMouvement":3.0,"x":0.5,"y":0.5})");
  // JSON has no NaN, so force becomes null, which lire_reglage refuses when read back.
  r.force = std::nanf("");
  EXPECT_TRUE(convertir_reglage(r)["force"].is_null());
}

TEST(Reglage, SceneEnOrdreDOctetsEtAllerRetour) {
  Scene s;
  for (const char* id : {"id2", "id10", "b", "A", "a", "ab"}) s[id] = Reglage{};
  s["a"].passage = 0.1f;
  s["a"].vitesseBras = 9.5f;
  std::vector<std::string> ordre;
  for (const auto& [id, r] : s) ordre.push_back(id);
  // Ids sort by bytes, not by number: the capital comes first, and id10 precedes id2 because the
  // character 1 is below 2.
  EXPECT_EQ(ordre, (std::vector<std::string>{"A", "a", "ab", "b", "id10", "id2"}));

  json::Ecrivain e;
  // ecrire_scene writes a "scene" key with its value, so the caller must have an object open.
  e.debut_objet();
  ecrire_scene(e, s);
  e.fin_objet();
  const json::Valeur lu = json::analyser(e.resultat());
  EXPECT_EQ(lire_scene(*lu.membre("scene")), s);
  EXPECT_EQ(lire_scene(json::analyser(ecrire_scene_compacte(s))), s);
  EXPECT_EQ(lire_scene(json::depuis_nlohmann(convertir_scene(s))), s);
  EXPECT_EQ(ecrire_scene_compacte({}), "{}");
}

TEST(Ambiances, LectureEtEcriture) {
  const std::vector<Ambiance> l = lire_ambiances(json::analyser(
      R"([{"id":"a1","nom":"Douce","scene":{"l":{"allumee":true}},"autre":0},["a2"],{}])"));
  // The array form may stop after the id, an unknown key is skipped and an empty object gives a
  // default ambiance; a null id or a fourth position is refused below.
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].nom, "Douce");
  EXPECT_TRUE(l[0].scene.at("l").allumee);
  EXPECT_EQ(l[1].id, "a2");
  EXPECT_EQ(l[2], Ambiance{});
  EXPECT_THROW(lire_ambiances(json::analyser(R"([{"id":null}])")), json::Erreur);
  EXPECT_THROW(lire_ambiances(json::analyser(R"([["a","b",{},4]])")), json::Erreur);
  EXPECT_THROW(lire_ambiances(json::analyser(R"({})")), json::Erreur);

  json::Ecrivain e;
  e.debut_objet();
  ecrire_ambiances(e, "corbeille", {Ambiance{"a1", "Vide", {}}});
  e.fin_objet();
  EXPECT_EQ(e.resultat(),
            "{\n  \"corbeille\": [\n    {\n      \"id\": \"a1\",\n      \"nom\": \"Vide\",\n      \"scene\": {}\n"
            "    }\n  ]\n}");
  EXPECT_EQ(json::ecrire_compact(convertir_ambiances(l)).substr(0, 45),
            R"([{"id":"a1","nom":"Douce","scene":{"l":{"allu)");
}
