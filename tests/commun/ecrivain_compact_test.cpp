/*
 * Checks the JSON writer by comparing one long sequence of calls with its exact output, and the
 * reading of an enumeration through two accepted forms and the messages of refused ones. The
 * writer's calls follow document order, and the text is read after the outermost object closes.
 * The enumeration reader takes a parsed value and gives a position in the caller's list, or
 * throws.
 */
#include "commun/json/ecrivain_compact.h"

#include <gtest/gtest.h>

#include <limits>

#include "commun/json/enumeration.h"
#include "commun/json/lecture.h"

TEST(EcrivainCompact, ClesDansLOrdreDonneSansEspaces) {
  json::EcrivainCompact e;
  e.debut_objet();
  e.cle("z");
  e.debut_tableau();
  e.debut_objet();
  e.fin_objet();
  e.debut_tableau();
  e.fin_tableau();
  // The shortest form of the float is expected: widened to double it would print as
  // 0.10000000149011612.
  e.f32(0.1f);
  e.f32(std::numeric_limits<float>::infinity());
  e.entier_signe(-3);
  e.nul();
  e.fin_tableau();
  e.cle("a\"\n");
  e.texte("é\t");
  e.cle("c");
  e.couleur({1, 2, 3, 255});
  e.cle("b");
  e.booleen(false);
  e.fin_objet();
  EXPECT_EQ(e.resultat(), R"({"z":[{},[],0.1,null,-3,null],"a\"\n":"é\t","c":[1,2,3,255],"b":false})");
}

TEST(Enumeration, NomsEtFormesAcceptees) {
  const std::string_view noms[] = {"un", "deux", "trois"};
  EXPECT_EQ(json::lire_enumeration(json::analyser(R"("deux")"), "E", noms), 1u);
  EXPECT_EQ(json::lire_enumeration(json::analyser(R"({"trois":null})"), "E", noms), 2u);
  const auto message = [&](std::string_view texte, std::span<const std::string_view> n) -> std::string {
    try {
      json::lire_enumeration(json::analyser(texte), "E", n);
    } catch (const json::Erreur& e) {
      return e.message();
    }
    return "(aucune erreur)";
  };
  EXPECT_EQ(message(R"("Un")", noms), "unknown variant `Un`, expected one of `un`, `deux`, `trois`");
  // Two names are joined by "or"; with three the message changes to "one of" and commas.
  EXPECT_EQ(message(R"("x")", std::span(noms, 2)), "unknown variant `x`, expected `un` or `deux`");
  EXPECT_EQ(message("4", noms), "invalid type: integer `4`, expected enum E");
  EXPECT_EQ(message("null", noms), "invalid type: null, expected enum E");
  EXPECT_EQ(message(R"({"un":1})", noms), "invalid type: integer `1`, expected unit variant");
  EXPECT_EQ(message(R"({})", noms), "invalid value: map, expected map with a single key");
}
