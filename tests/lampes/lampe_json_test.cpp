/*
 * Covers reading and writing lamps and their positions on the plan as JSON. Texts are parsed
 * first, then turned into LampeLue, Plan or Position, with some fields lenient and others strict.
 * Writing is tested in two forms: the indented file, whose keys keep a chosen order, and the JSON
 * value, whose keys come out sorted.
 */
#include "lampes/lampe_json.h"

#include <gtest/gtest.h>

#include <limits>

#include "commun/json/ecriture.h"

using namespace lampes;

namespace {

LampeLue lire(std::string_view texte) { return lire_lampe(json::analyser(texte)); }

// ecrire_lampes writes a key with its list, so it needs an object already open around it.
std::string fichier(const std::vector<LampeLue>& l) {
  json::Ecrivain e;
  e.debut_objet();
  ecrire_lampes(e, "lampes", l);
  e.fin_objet();
  return e.resultat();
}

}  // namespace

TEST(LampeJson, ExemplairesTolerants) {
  struct Cas { const char* valeur; int attendu; };
  // Numbers lose their fraction and are then held between 1 and 16: 3.9 gives 3, 0.99 gives 1,
  // 1e300 gives 16. Anything that is not a number gives 1 instead of an error.
  const Cas cas[] = {
      {"3.9", 3}, {"2.7", 2},  {"0", 1},    {"-4", 1},   {"-3", 1},     {"40", 16},   {"16", 16},
      {"1", 1},   {"\"2\"", 1}, {"true", 1}, {"null", 1}, {"[2]", 1},   {"{}", 1},    {"1e300", 16},
      {"18446744073709551615", 16}, {"0.99", 1}, {"-0.5", 1},
  };
  for (const auto& c : cas) {
    const std::string texte = std::string(R"({"id":"l","nom":"n","adresse":1,"exemplaires":)") + c.valeur + "}";
    EXPECT_EQ(lire(texte).exemplaires, c.attendu) << c.valeur;
  }
  EXPECT_EQ(lire(R"({"id":"l","nom":"n","adresse":1})").exemplaires, 1);
}

TEST(LampeJson, ProfilEtModele) {
  const LampeLue minimale = lire(R"({"id":"l","nom":"n","adresse":1})");
  EXPECT_EQ(minimale, (LampeLue{"l", "n", "", 1, 1}));
  // A single copy is left out of the file, and so is "modele" when the profile is empty.
  EXPECT_EQ(fichier({minimale}), "{\n  \"lampes\": [\n    {\n      \"id\": \"l\",\n      \"nom\": \"n\",\n"
                                 "      \"profil\": \"\",\n      \"adresse\": 1\n    }\n  ]\n}");
  const LampeLue lyre = lire(R"({"id":"l","nom":"n","adresse":3,"modele":"lyre","exemplaires":3})");
  EXPECT_EQ(lyre.profil, "lyre");
  // The profile is written under both "profil" and "modele", although it was read from "modele"
  // alone.
  EXPECT_EQ(fichier({lyre}), "{\n  \"lampes\": [\n    {\n      \"id\": \"l\",\n      \"nom\": \"n\",\n"
                             "      \"profil\": \"lyre\",\n      \"modele\": \"lyre\",\n      \"adresse\": 3,\n"
                             "      \"exemplaires\": 3\n    }\n  ]\n}");
  EXPECT_EQ(lire(R"({"id":"l","nom":"n","adresse":1,"profil":"rgb3","modele":"lyre"})").profil, "rgb3");
  // A null "profil" counts as absent, so "modele" is used; the line above shows that a real
  // "profil" wins.
  EXPECT_EQ(lire(R"({"id":"l","nom":"n","adresse":1,"profil":null,"modele":"par"})").profil, "par");
  EXPECT_EQ(lire(R"({"id":"l","nom":"n","adresse":513})").adresse, 513);
  const std::string valeur = json::ecrire_compact(lampes_en_valeur({lyre, minimale}));
  EXPECT_EQ(valeur, R"([{"adresse":3,"exemplaires":3,"id":"l","modele":"lyre","nom":"n","profil":"lyre"},)"
                    R"({"adresse":1,"id":"l","nom":"n","profil":""}])");
  LampeLue trop{"t", "n", "rgb3", 1, 40};
  // The limit of 16 applies on writing too, for a lamp built in memory.
  EXPECT_EQ(lampe_en_valeur(trop)["exemplaires"], 16);
}

TEST(LampeJson, LampesIllisibles) {
  const char* mauvais[] = {
      R"({"id":"l","nom":"n","adresse":70000})",
      R"({"id":"l","nom":"n","adresse":-1})",
      R"({"id":"l","nom":"n","adresse":1.5})",
      R"({"id":"l","nom":"n","adresse":"1"})",
      R"({"id":"l","nom":"n"})",
      R"({"nom":"n","adresse":1})",
      R"({"id":"l","adresse":1})",
      R"({"id":5,"nom":"n","adresse":1})",
      R"({"id":"l","nom":"n","adresse":1,"profil":3})",
      R"({"id":"l","id":"m","nom":"n","adresse":1})",
  };
  for (const char* t : mauvais) EXPECT_THROW(lire(t), json::Erreur) << t;
  // The loop above already proves that this same text throws, so this block has just the message
  // to check.
  try {
    lire(R"({"id":"l","adresse":1})");
  } catch (const json::Erreur& e) {
    EXPECT_EQ(e.message(), "missing field `nom`");
  }
  // One bad lamp fails the whole list.
  EXPECT_THROW(lire_lampes(json::analyser(R"([{"id":"l","nom":"n","adresse":1},{"id":"m"}])")), json::Erreur);
}

TEST(LampeJson, Plan) {
  // The second "b" replaces the first one whole: its y is 0, not the earlier 0.5. The unknown key
  // "z" is ignored.
  const Plan plan = lire_plan(json::analyser(R"({"b":{"y":0.5},"a":{"x":1,"y":0.25,"z":"?"},"b":{"x":0.75}})"));
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan.at("a"), (Position{1.0f, 0.25f}));
  EXPECT_EQ(plan.at("b"), (Position{0.75f, 0.0f}));
  EXPECT_EQ(lire_position(json::analyser(R"({"y":0.5})")), (Position{0.0f, 0.5f}));
  EXPECT_THROW(lire_plan(json::analyser(R"({"a":{"x":null}})")), json::Erreur);
  EXPECT_THROW(lire_plan(json::analyser(R"({"a":{"x":"1"}})")), json::Erreur);
  // Inside a position a repeated key is an error, unlike a repeated lamp key in the plan.
  EXPECT_THROW(lire_plan(json::analyser(R"({"a":{"x":1,"x":2}})")), json::Erreur);
  EXPECT_THROW(lire_plan(json::analyser(R"([])")), json::Erreur);

  // JSON has no infinity, so that coordinate is written as null.
  Plan p = {{"p7~2", {0.1f, std::numeric_limits<float>::infinity()}}, {"p7", {0.5f, 1.0f}}};
  json::Ecrivain e;
  e.debut_objet();
  ecrire_plan(e, p);
  e.fin_objet();
  EXPECT_EQ(e.resultat(), "{\n  \"plan\": {\n    \"p7\": {\n      \"x\": 0.5,\n      \"y\": 1.0\n    },\n"
                          "    \"p7~2\": {\n      \"x\": 0.1,\n      \"y\": null\n    }\n  }\n}");
  // The value form widens the float to a double, which shows 0.10000000149011612 where the file
  // form gives 0.1.
  EXPECT_EQ(json::ecrire_compact(plan_en_valeur(p)),
            R"({"p7":{"x":0.5,"y":1.0},"p7~2":{"x":0.10000000149011612,"y":null}})");
}
