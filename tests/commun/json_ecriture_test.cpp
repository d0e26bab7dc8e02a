/*
 * Checks the JSON writers: the shortest real formats, the indented Ecrivain, the string escapes
 * and the compact form of an nlohmann tree. Ecrivain is driven by calls in document order, with
 * cle before each value inside an object, and resultat gives the text. Several tests parse the
 * output again with the reader, so writer and reader must change together.
 */
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "commun/json/ecriture.h"
#include "commun/json/lecture.h"

TEST(JsonEcriture, ReelsTrenteDeuxBitsAuPlusCourt) {
  struct Cas {
    float valeur;
    const char* ecrit;
  };
  // The fewest digits that read back as the same float are written: 3 times the smallest denormal
  // is about 4.2e-45, yet 4e-45 is enough. Plain notation holds while the first digit's exponent
  // lies between -6 and 12, and a whole number keeps its ".0". Non-finite values become null.
  const Cas cas[] = {
      {0.1f, "0.1"},
      {2.0f, "2.0"},
      {100.0f, "100.0"},
      {0.3f, "0.3"},
      {-2.5f, "-2.5"},
      {250000.0f, "250000.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1e-6f, "0.000001"},
      {1.234e-6f, "0.000001234"},
      {1e-7f, "1e-7"},
      {1.234e-7f, "1.234e-7"},
      {1.5e20f, "1.5e+20"},
      {123456790000.0f, "123456790000.0"},
      {1.234567e12f, "1234567000000.0"},  // first digit at exponent 12: still plain
      {1e12f, "1000000000000.0"},
      {1.2345679e13f, "1.2345679e+13"},
      {1e13f, "1e+13"},
      {16777216.0f, "16777216.0"},
      {FLT_MAX, "3.4028235e+38"},
      {-FLT_MAX, "-3.4028235e+38"},
      {FLT_MIN, "1.1754944e-38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {3 * std::numeric_limits<float>::denorm_min(), "4e-45"},
      {NAN, "null"},
      {INFINITY, "null"},
      {-INFINITY, "null"},
  };
  for (const auto& c : cas) EXPECT_EQ(json::ecrire_f32(c.valeur), c.ecrit) << c.ecrit;
}

TEST(JsonEcriture, ReelsSoixanteQuatreBits) {
  EXPECT_EQ(json::ecrire_f64(0.1), "0.1");
  // Widened to 64 bits, 0.1f needs more digits, as it is no longer the real nearest to 0.1.
  EXPECT_EQ(json::ecrire_f64(static_cast<double>(0.1f)), "0.10000000149011612");
  EXPECT_EQ(json::ecrire_f64(1e15), "1000000000000000.0");
  // The switch to an exponent differs from the 32-bit one: 1e15 is still plain here, while
  // 0.000001 is not.
  EXPECT_EQ(json::ecrire_f64(1e16), "1e+16");
  EXPECT_EQ(json::ecrire_f64(0.00001), "0.00001");
  EXPECT_EQ(json::ecrire_f64(0.000001), "1e-6");
  EXPECT_EQ(json::ecrire_f64(NAN), "null");
}

TEST(JsonEcriture, LesReelsEcritsRelisentLaMemeValeur) {
  // The fixed seed gives the same sequence on each run, so a failure can be reproduced.
  std::mt19937 hasard(12345);
  int essais = 0;
  while (essais < 100000) {
    // Random bit patterns, rather than random values, reach denormals and exponents of every size.
    // NaN and infinities are skipped, as they are written as null.
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(hasard()));
    if (!std::isfinite(f)) continue;
    ++essais;
    const float relu = json::lire_f32(json::analyser(json::ecrire_f32(f)));
    // Comparing bits tells -0.0 from 0.0, which == would not.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(relu), std::bit_cast<std::uint32_t>(f)) << json::ecrire_f32(f);
  }
  for (int i = 0; i < 20000; ++i) {
    const double d = std::bit_cast<double>(static_cast<std::uint64_t>(hasard()) << 32 | hasard());
    if (!std::isfinite(d)) continue;
    ASSERT_EQ(json::lire_f64(json::analyser(json::ecrire_f64(d))), d) << json::ecrire_f64(d);
  }
}

TEST(JsonEcriture, DispositionDuFichier) {
  json::Ecrivain e;
  e.debut_objet();
  e.cle("version");
  e.entier(2);
  e.cle("lampes");
  e.debut_tableau();
  e.fin_tableau();
  e.cle("scene");
  e.debut_objet();
  e.fin_objet();
  e.cle("nom");
  e.texte("a\"b\t\xC3\xA9/\\");
  e.cle("couleur");
  // A colour is written as an ordinary array of four integers, one per line; empty containers stay
  // on one line.
  e.couleur({255, 0, 10, 0});
  e.cle("liste");
  e.debut_tableau();
  e.debut_objet();
  e.cle("x");
  e.f32(0.5f);
  e.cle("y");
  e.nul();
  e.fin_objet();
  e.debut_tableau();
  e.fin_tableau();
  e.fin_tableau();
  e.cle("actif");
  e.booleen(false);
  e.cle("n");
  e.entier_signe(-3);
  e.fin_objet();
  const char* attendu =
      "{\n"
      "  \"version\": 2,\n"
      "  \"lampes\": [],\n"
      "  \"scene\": {},\n"
      "  \"nom\": \"a\\\"b\\t\xC3\xA9/\\\\\",\n"
      "  \"couleur\": [\n"
      "    255,\n"
      "    0,\n"
      "    10,\n"
      "    0\n"
      "  ],\n"
      "  \"liste\": [\n"
      "    {\n"
      "      \"x\": 0.5,\n"
      "      \"y\": null\n"
      "    },\n"
      "    []\n"
      "  ],\n"
      "  \"actif\": false,\n"
      "  \"n\": -3\n"
      "}";
  EXPECT_EQ(e.resultat(), attendu);
}

TEST(JsonEcriture, ValeurSeuleEtConteneursVides) {
  json::Ecrivain texte;
  texte.texte("x");
  EXPECT_EQ(texte.resultat(), "\"x\"");
  json::Ecrivain vide;
  vide.debut_objet();
  vide.fin_objet();
  EXPECT_EQ(vide.resultat(), "{}");
  // The root value is complete once the object is closed, so a second one is a misuse and throws.
  EXPECT_THROW(vide.entier(1), std::logic_error);
  json::Ecrivain sans_cle;
  sans_cle.debut_objet();
  // Inside an object a value needs a key first. The refused call leaves the object open, and
  // closing it as an array is refused too.
  EXPECT_THROW(sans_cle.entier(1), std::logic_error);
  EXPECT_THROW(sans_cle.fin_tableau(), std::logic_error);
}

TEST(JsonEcriture, EchappementDesTextes) {
  struct Cas {
    std::string texte;
    const char* ecrit;
  };
  const Cas cas[] = {
      {"\"\\", R"("\"\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f/\xC3\xA9\xE2\x80\xA8", "\"\x7f/\xC3\xA9\xE2\x80\xA8\""},
  };
  for (const auto& c : cas) {
    std::string s;
    json::ecrire_texte_json(s, c.texte);
    EXPECT_EQ(s, c.ecrit);
    EXPECT_EQ(json::analyser(s).texte, c.texte);
  }
}

TEST(JsonEcriture, EcrireUneValeurLueLaRelitPareille) {
  const auto v = json::analyser(R"({"b": [1, -2, 2.5, "t\u0001", null, {}, []], "a": {"x": true}, "b": 1e-7})");
  json::Ecrivain e;
  json::ecrire_valeur(e, v);
  // The two texts are laid out differently, so equality must not depend on positions, while the
  // order and the duplicate "b" have to survive.
  EXPECT_EQ(json::analyser(e.resultat()), v);
}

TEST(JsonEcriture, CompactTrieLesClesEtPorteLesReelsTrenteDeuxBits) {
  nlohmann::json j;
  j["b"] = 1;
  // f32_en_valeur widens the float to a double, so 0.1f shows its 64-bit digits here, and NaN
  // turns into null.
  j["a"] = nlohmann::json::array({true, nullptr, json::f32_en_valeur(0.1f), json::f32_en_valeur(NAN), -4});
  j["\xC3\xA9"] = "x\"\n/";
  j["B"] = nlohmann::json::object();
  j["c"] = 2.0;
  EXPECT_EQ(json::ecrire_compact(j),
            "{\"B\":{},\"a\":[true,null,0.10000000149011612,null,-4],\"b\":1,\"c\":2.0,\"\xC3\xA9\":\"x\\\"\\n/\"}");
  EXPECT_TRUE(json::f32_en_valeur(INFINITY).is_null());
  EXPECT_EQ(json::f32_en_valeur(2.5f).get<double>(), 2.5);
}
