/*
 * Checks how json::analyser turns text into a tree of Valeur nodes, and which message and position
 * it gives when the text is refused. The first tests feed it faulty or deeply nested text; the
 * next ones look at number kinds, decoded strings, member order and recorded positions. The last
 * ones follow a parsed value through comme_arbre, which sorts and merges keys and drops positions,
 * and through the conversions to and from nlohmann::json, which apply the same depth and
 * finite-number limits as the text reader.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "commun/json/valeur.h"

using json::Valeur;

namespace {

// Turns the outcome into one string so that a table can compare it: the text of the json::Erreur,
// or "(read)" when parsing succeeds. Another exception type is not caught and fails the test.
std::string echec(std::string_view texte) {
  try {
    json::analyser(texte);
  } catch (const json::Erreur& e) {
    return e.what();
  }
  return "(read)";
}

}  // namespace

TEST(JsonAnalyse, MessagesEtPositionsDesFautesDeSyntaxe) {
  struct Cas {
    std::string texte;
    const char* message;
  };
  const Cas cas[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n  ", "EOF while parsing a value at line 2 column 2"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"[1]]", "trailing characters at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\":}", "expected value at line 1 column 6"},
      {"[\n  1,\n  x\n]", "expected value at line 3 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"\\", "EOF while parsing a string at line 1 column 2"},
      {"\"\\u00", "EOF while parsing a string at line 1 column 5"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xC0\xAF\"", "invalid unicode code point at line 1 column 4"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"[1e99999999999999999999]", "number out of range at line 1 column 23"},
      {std::string(400, '9'), "number out of range at line 1 column 400"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"NaN", "expected value at line 1 column 1"},
      {"+1", "expected value at line 1 column 1"},
      {std::string(129, '[') + std::string(129, ']'), "recursion limit exceeded at line 1 column 129"},
      {"{\"a\":" + std::string(128, '['), "recursion limit exceeded at line 1 column 133"},
  };
  for (const auto& c : cas) EXPECT_EQ(echec(c.texte), c.message) << c.texte;
}

TEST(JsonAnalyse, ErreurGardeMessageEtPosition) {
  try {
    json::analyser("[\n1,\n  ]");
    // FAIL returns from the test instead of throwing, so the catch below cannot hide it.
    FAIL();
  } catch (const json::Erreur& e) {
    EXPECT_EQ(e.message(), "trailing comma");
    EXPECT_EQ(e.position(), (json::Position{3, 3}));
  }
}

TEST(JsonAnalyse, CentVingtHuitNiveauxSontLus) {
  // The deepest nesting accepted; the table above shows that one more bracket is refused.
  const auto v = json::analyser(std::string(128, '[') + std::string(128, ']'));
  EXPECT_TRUE(v.est_tableau());
}

TEST(JsonAnalyse, LesNombresGardentLeurSorte) {
  using S = Valeur::Sorte;
  struct Cas {
    const char* texte;
    S sorte;
    double valeur;
  };
  // A fraction or an exponent makes a real even when the value is whole, as in 1E2. Integers
  // outside the 64-bit ranges also become reals, as does -0, since an integer could not keep its
  // sign. Underflow gives zero, whereas overflow is an error.
  const Cas cas[] = {
      {"0", S::Entier, 0},
      {"250000", S::Entier, 250000},
      {"-3", S::EntierNegatif, -3},
      {"2.0", S::Reel, 2},
      {"1E2", S::Reel, 100},
      {"1e-2", S::Reel, 0.01},
      {"-0", S::Reel, -0.0},
      {"18446744073709551616", S::Reel, 18446744073709551616.0},
      {"-9223372036854775809", S::Reel, -9223372036854775809.0},
      {"1e-400", S::Reel, 0},
      {"0e999999999999", S::Reel, 0},
      {"1.7976931348623157e308", S::Reel, 1.7976931348623157e308},
      {"4.9e-324", S::Reel, 4.9e-324},
  };
  for (const auto& c : cas) {
    const auto v = json::analyser(c.texte);
    EXPECT_EQ(v.sorte, c.sorte) << c.texte;
    EXPECT_EQ(v.nombre(), c.valeur) << c.texte;
  }
  // The table compares with ==, for which -0.0 equals 0, so the sign has to be checked apart.
  EXPECT_TRUE(std::signbit(json::analyser("-0").reel));
  EXPECT_TRUE(std::signbit(json::analyser("-1e-400").reel));
  // The extreme integers are read from their own fields because a double cannot hold
  // 18446744073709551615 exactly.
  EXPECT_EQ(json::analyser("18446744073709551615").entier, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(json::analyser("-9223372036854775808").entier_negatif, std::numeric_limits<std::int64_t>::min());
}

TEST(JsonAnalyse, TextesDecodes) {
  struct Cas {
    const char* texte;
    const char* attendu;
  };
  // The escapes d83d and de00 form one surrogate pair: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600,
  // written as four UTF-8 bytes.
  const Cas cas[] = {
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {"\"\xC3\xA9t\xC3\xA9 \xE2\x80\xAF!\"", "\xC3\xA9t\xC3\xA9 \xE2\x80\xAF!"},
  };
  for (const auto& c : cas) EXPECT_EQ(json::analyser(c.texte).texte, std::string(c.attendu)) << c.texte;
  // Kept out of the table because a const char* would end at the NUL and compare as an empty
  // string.
  EXPECT_EQ(json::analyser(R"("\u0000")").texte, std::string(1, '\0'));
}

TEST(JsonAnalyse, ObjetsGardentOrdreDoublonsEtPositions) {
  const auto v = json::analyser("{\n  \"b\": 1,\n  \"a\" : [true, null],\n  \"b\": \"x\"\n}");
  ASSERT_TRUE(v.est_objet());
  ASSERT_EQ(v.membres.size(), 3u);
  EXPECT_EQ(v.membres[0].cle, "b");
  EXPECT_EQ(v.membres[1].cle, "a");
  // fin_cle is the last byte consumed before the colon: the closing quote at column 5 here, the
  // space after it in the next member.
  EXPECT_EQ(v.membres[0].fin_cle, (json::Position{2, 5}));
  EXPECT_EQ(v.membres[1].fin_cle, (json::Position{3, 6}));  // after the key and the space before ':'
  // Both "b" members stay in the list, and the lookup by key returns the last one.
  EXPECT_EQ(v.membre("b")->texte, "x");
  EXPECT_EQ(v.membre("z"), nullptr);
  const auto& a = v.membres[1].valeur;
  // debut is the position just before the first byte of a value, fin that of its last byte: the
  // bracket stands at column 9, so debut is 8 and fin is 20, the closing bracket.
  EXPECT_EQ(a.debut, (json::Position{3, 8}));
  EXPECT_EQ(a.fin, (json::Position{3, 20}));
  EXPECT_EQ(a.elements[1].debut, (json::Position{3, 15}));
  EXPECT_EQ(a.elements[1].fin, (json::Position{3, 19}));
  EXPECT_EQ(v.fin, (json::Position{5, 1}));
}

TEST(JsonAnalyse, CommeArbreGardeLeDernierEtTrieLesCles) {
  const auto v = json::comme_arbre(json::analyser(R"({"b": 1, "a": {"z": 1, "y": 2}, "b": 2, "B": 0})"));
  ASSERT_EQ(v.membres.size(), 3u);
  // Keys are sorted by byte value, so upper case comes before lower case; nested objects are
  // sorted as well.
  EXPECT_EQ(v.membres[0].cle, "B");
  EXPECT_EQ(v.membres[1].cle, "a");
  EXPECT_EQ(v.membres[1].valeur.membres[0].cle, "y");
  EXPECT_EQ(v.membres[2].cle, "b");
  EXPECT_EQ(v.membres[2].valeur.entier, 2u);
  // A tree has no source text, so its positions are unknown and errors raised from it carry none.
  EXPECT_FALSE(v.fin.connue());
  EXPECT_FALSE(v.membres[2].valeur.debut.connue());
}

TEST(JsonAnalyse, AllerRetourNlohmann) {
  const auto v = json::analyser(R"({"b": [1, -2, 2.5, "t", null, false], "a": {}, "c": 18446744073709551615})");
  const auto j = json::vers_nlohmann(v);
  EXPECT_TRUE(j["b"][0].is_number_unsigned());
  EXPECT_TRUE(j["b"][1].is_number_integer());
  EXPECT_TRUE(j["b"][2].is_number_float());
  // The nlohmann object sorts its keys, so the value that went through it is compared with the
  // sorted tree, not with v itself.
  EXPECT_EQ(json::depuis_nlohmann(j), json::comme_arbre(v));
  // A non-negative number made as signed is still the non-negative kind.
  EXPECT_EQ(json::depuis_nlohmann(nlohmann::json(5)).sorte, Valeur::Sorte::Entier);
}

TEST(JsonAnalyse, ArbreNlohmannTropProfondEchoue) {
  nlohmann::json j = 1;
  // Each turn wraps the previous value in one more array, giving 129 levels around the number; 128
  // are still accepted.
  for (int i = 0; i < 129; ++i) j = nlohmann::json::array({j});
  EXPECT_THROW(json::depuis_nlohmann(j), json::Erreur);
  nlohmann::json k = 1;
  for (int i = 0; i < 128; ++i) k = nlohmann::json::array({k});
  EXPECT_NO_THROW(json::depuis_nlohmann(k));
}

TEST(JsonAnalyse, ArbreNlohmannAvecReelInfiniEchoue) {
  // No infinite real reaches a document through a value tree, as none does through text.
  nlohmann::json j;
  j["fondu"] = std::numeric_limits<double>::infinity();
  try {
    json::depuis_nlohmann(j);
    FAIL();
  } catch (const json::Erreur& e) {
    // The message has no position suffix, as the value does not come from text.
    EXPECT_STREQ(e.what(), "number out of range");
  }
}
