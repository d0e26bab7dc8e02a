/*
 * Checks the typed readers that turn a parsed Valeur into C++ values, and the wording of their
 * errors. LecteurRecord takes a record either as an object or as an array in key order; lire_ou
 * and champ then fetch one field by key and hand it to a reader such as lire_u8. lire_essai plays
 * the part of a typical caller, and echecs runs a reader twice, on the parsed text and on its
 * comme_arbre tree, since errors from the first carry a position and those from the second do not.
 * The remaining tests cover number ranges, rounding to 32 bits, maps and optional values.
 */
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "commun/json/lecture.h"

using json::Valeur;

namespace {

// A small record: a text, a byte, a flag, a real, a colour and a list of texts.
struct Essai {
  std::string nom;
  // This default and the one of reel are not zero, so a field left at its default can be told from
  // one that was read as 0.
  std::uint8_t taille = 7;
  bool actif = false;
  float reel = 1.5f;
  std::array<std::uint8_t, 4> couleur{};
  std::vector<std::string> sans;
};

Essai lire_essai(const Valeur& v) {
  // The order of the keys matters: it gives each field its index when the record is written as an
  // array.
  const json::LecteurRecord r(v, "Essai", {"nom", "taille", "actif", "reel", "couleur", "sans"});
  Essai e;
  // The member's current value is passed as the fallback, so the defaults stay in one place, the
  // struct.
  e.nom = r.lire_ou("nom", e.nom, json::lire_texte);
  e.taille = r.lire_ou("taille", e.taille, json::lire_u8);
  e.actif = r.lire_ou("actif", e.actif, json::lire_booleen);
  e.reel = r.lire_ou("reel", e.reel, json::lire_f32);
  e.couleur = r.lire_ou("couleur", e.couleur, json::lire_couleur);
  // champ gives a null pointer for an absent field, which leaves the list empty.
  if (const Valeur* s = r.champ("sans")) e.sans = json::lire_liste<std::string>(*s, json::lire_texte);
  return e;
}

// The failure text of reading `texte` with `lire`, from the text itself and from its value tree.
struct Echecs {
  // Each keeps "(read)" when that reading succeeds.
  std::string texte, arbre;
};
Echecs echecs(std::string_view texte, const std::function<void(const Valeur&)>& lire) {
  Echecs r{"(read)", "(read)"};
  // Parsing stays outside the try blocks: a syntax error in a test's own text escapes and fails
  // the test instead of passing for a reader's error.
  const Valeur v = json::analyser(texte);
  try {
    lire(v);
  } catch (const json::Erreur& e) {
    r.texte = e.what();
  }
  try {
    // The tree has merged duplicate keys and lost its positions, which is why the two results can
    // differ.
    lire(json::comme_arbre(v));
  } catch (const json::Erreur& e) {
    r.arbre = e.what();
  }
  return r;
}

}  // namespace

TEST(JsonLecture, RecordFormeObjetEtFormeTableau) {
  // Unknown keys are skipped whatever they hold, and even a repeated one is no error.
  const auto objet = lire_essai(json::analyser(R"({"taille": 3, "inconnu": [1, {"a": 2}], "nom": "n", "inconnu": 0})"));
  EXPECT_EQ(objet.nom, "n");
  EXPECT_EQ(objet.taille, 3);
  EXPECT_FALSE(objet.actif);
  EXPECT_EQ(objet.reel, 1.5f);

  const auto tableau = lire_essai(json::analyser(R"(["n", 3, true])"));
  EXPECT_EQ(tableau.nom, "n");
  EXPECT_EQ(tableau.taille, 3);
  EXPECT_TRUE(tableau.actif);
  EXPECT_EQ(tableau.reel, 1.5f);  // the missing tail takes the defaults

  // An empty array and an empty object both give a record made of defaults.
  EXPECT_EQ(lire_essai(json::analyser("[]")).taille, 7);
  EXPECT_EQ(lire_essai(json::analyser("{}")).taille, 7);
  const auto complet = lire_essai(json::analyser(R"(["", 0, false, 2, [1, 2, 3, 4], ["a", "b"]])"));
  EXPECT_EQ(complet.couleur, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(complet.sans, (std::vector<std::string>{"a", "b"}));
}

TEST(JsonLecture, EchecsDuRecordDepuisTexteEtDepuisArbre) {
  struct Cas {
    const char* texte;
    const char* depuis_texte;
    const char* depuis_arbre;
  };
  // A scalar of the wrong type is reported at its last byte, but an array or object just before
  // its opening bracket: in {"nom": 5} the column is 9, in {"nom": [1]} it is 8. An extra array
  // element is reported at its first byte when read from text, whereas the tree gives the total
  // length. A bad element wins over a bad length, as with 256 among five colour values. A
  // duplicate field is an error in text alone, because the tree has already kept the last one.
  const Cas cas[] = {
      {R"({"nom": "a", "nom": "b"})", "duplicate field `nom` at line 1 column 18", "(read)"},
      {"{\"nom\": \"a\",\n \"nom\" : \"b\"}", "duplicate field `nom` at line 2 column 7", "(read)"},
      {R"("abc")", "invalid type: string \"abc\", expected struct Essai at line 1 column 5",
       "invalid type: string \"abc\", expected struct Essai"},
      {"5", "invalid type: integer `5`, expected struct Essai at line 1 column 1",
       "invalid type: integer `5`, expected struct Essai"},
      {"null", "invalid type: null, expected struct Essai at line 1 column 4", "invalid type: null, expected struct Essai"},
      {R"(["a", 1, true, 2, [0, 0, 0, 0], [], 9])", "trailing characters at line 1 column 37",
       "invalid length 7, expected fewer elements in array"},
      {R"({"nom": 5})", "invalid type: integer `5`, expected a string at line 1 column 9",
       "invalid type: integer `5`, expected a string"},
      {R"({"nom": [1]})", "invalid type: sequence, expected a string at line 1 column 8",
       "invalid type: sequence, expected a string"},
      {R"({"nom": {}})", "invalid type: map, expected a string at line 1 column 8", "invalid type: map, expected a string"},
      {R"({"nom": "a\"b\n"})", "(read)", "(read)"},
      {R"({"taille": 300})", "invalid value: integer `300`, expected u8 at line 1 column 14",
       "invalid value: integer `300`, expected u8"},
      {R"({"taille": -3})", "invalid value: integer `-3`, expected u8 at line 1 column 13",
       "invalid value: integer `-3`, expected u8"},
      {R"({"taille": 2.0})", "invalid type: floating point `2.0`, expected u8 at line 1 column 14",
       "invalid type: floating point `2.0`, expected u8"},
      {R"({"taille": 1e2})", "invalid type: floating point `100.0`, expected u8 at line 1 column 14",
       "invalid type: floating point `100.0`, expected u8"},
      {R"({"taille": -0})", "invalid type: floating point `-0.0`, expected u8 at line 1 column 13",
       "invalid type: floating point `-0.0`, expected u8"},
      {R"({"actif": "true"})", "invalid type: string \"true\", expected a boolean at line 1 column 16",
       "invalid type: string \"true\", expected a boolean"},
      {R"({"reel": "100"})", "invalid type: string \"100\", expected f32 at line 1 column 14",
       "invalid type: string \"100\", expected f32"},
      {R"({"reel": null})", "invalid type: null, expected f32 at line 1 column 13", "invalid type: null, expected f32"},
      {R"({"reel": true})", "invalid type: boolean `true`, expected f32 at line 1 column 13",
       "invalid type: boolean `true`, expected f32"},
      {R"({"couleur": [1, 2, 3]})", "invalid length 3, expected an array of length 4 at line 1 column 21",
       "invalid length 3, expected an array of length 4"},
      {R"({"couleur": [1, 2, 3, 4, 5]})", "trailing characters at line 1 column 26",
       "invalid length 5, expected fewer elements in array"},
      {R"({"couleur": [1, 2, 256, 4, 5]})", "invalid value: integer `256`, expected u8 at line 1 column 22",
       "invalid value: integer `256`, expected u8"},
      {R"({"couleur": {}})", "invalid type: map, expected an array of length 4 at line 1 column 12",
       "invalid type: map, expected an array of length 4"},
      {R"({"sans": "a"})", "invalid type: string \"a\", expected a sequence at line 1 column 12",
       "invalid type: string \"a\", expected a sequence"},
      {R"({"sans": ["a", 1.5]})", "invalid type: floating point `1.5`, expected a string at line 1 column 18",
       "invalid type: floating point `1.5`, expected a string"},
      {R"({"sans": ["a\tb"], "nom": ["\u0001"]})", "invalid type: sequence, expected a string at line 1 column 26",
       "invalid type: sequence, expected a string"},
  };
  for (const auto& c : cas) {
    const auto r = echecs(c.texte, [](const Valeur& v) { lire_essai(v); });
    EXPECT_EQ(r.texte, c.depuis_texte) << c.texte;
    EXPECT_EQ(r.arbre, c.depuis_arbre) << c.texte;
  }
}

TEST(JsonLecture, LesTextesTrouvesSontMontresEchappes) {
  const auto v = json::analyser(R"("a\"b\\c\n\u0001é")");
  EXPECT_EQ(json::decrire_trouve(v), "string \"a\\\"b\\\\c\\n\\u{1}é\"");
  EXPECT_EQ(json::decrire_trouve(json::analyser("250000.0")), "floating point `250000.0`");
  // Reals are shown without an exponent here, unlike in ecrire_f64, which switches to one below
  // 0.00001.
  EXPECT_EQ(json::decrire_trouve(json::analyser("1e-7")), "floating point `0.0000001`");
  EXPECT_EQ(json::decrire_trouve(json::analyser("0.1")), "floating point `0.1`");
  EXPECT_EQ(json::decrire_trouve(json::analyser("false")), "boolean `false`");
}

TEST(JsonLecture, RecordDeSeizeClesRefuseDixSeptElements) {
  const auto lire = [](const Valeur& v) {
    json::LecteurRecord r(v, "Seize", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p"});
    // The array form gives "p" the element at index 15, so reading 15 back proves that the last
    // key is reached.
    return r.champ("p") ? json::lire_u32(*r.champ("p")) : 0u;
  };
  std::string seize = "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";
  EXPECT_EQ(lire(json::analyser(seize + "]")), 15u);
  const auto r = echecs(seize + ",16]", lire);
  // The first 16 elements take 38 bytes and the comma is the 39th, so the extra element starts at
  // column 40.
  EXPECT_EQ(r.texte, "trailing characters at line 1 column 40");
  EXPECT_EQ(r.arbre, "invalid length 17, expected fewer elements in array");
}

TEST(JsonLecture, EntiersStricts) {
  struct Cas {
    const char* texte;
    std::function<void(const Valeur&)> lire;
    const char* message;
  };
  // An integer outside the range is an invalid value, while a real is an invalid type even when it
  // is whole, like 250000.0. One past the largest unsigned 64-bit integer was already parsed as a
  // real, so it fails by type, shown with its shortest digits padded with zeros.
  const Cas cas[] = {
      {"65535", [](const Valeur& v) { json::lire_u16(v); }, "(read)"},
      {"65536", [](const Valeur& v) { json::lire_u16(v); }, "invalid value: integer `65536`, expected u16"},
      {"4294967295", [](const Valeur& v) { json::lire_u32(v); }, "(read)"},
      {"4294967296", [](const Valeur& v) { json::lire_u32(v); }, "invalid value: integer `4294967296`, expected u32"},
      {"250000.0", [](const Valeur& v) { json::lire_u32(v); }, "invalid type: floating point `250000.0`, expected u32"},
      {"-1", [](const Valeur& v) { json::lire_u64(v); }, "invalid value: integer `-1`, expected u64"},
      {"18446744073709551616", [](const Valeur& v) { json::lire_u64(v); },
       "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {"9223372036854775807", [](const Valeur& v) { json::lire_i64(v); }, "(read)"},
      {"9223372036854775808", [](const Valeur& v) { json::lire_i64(v); },
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"-2147483649", [](const Valeur& v) { json::lire_i32(v); }, "invalid value: integer `-2147483649`, expected i32"},
      {"\"5\"", [](const Valeur& v) { json::lire_i64(v); }, "invalid type: string \"5\", expected i64"},
      {"[]", [](const Valeur& v) { json::lire_f64(v); }, "invalid type: sequence, expected f64"},
      {"{}", [](const Valeur& v) { json::lire_map<int>(v, json::lire_i32); }, "(read)"},
      {"[]", [](const Valeur& v) { json::lire_map<int>(v, json::lire_i32); }, "invalid type: sequence, expected a map"},
  };
  // The tree result is compared, so the expected messages need no position.
  for (const auto& c : cas) EXPECT_EQ(echecs(c.texte, c.lire).arbre, c.message) << c.texte;
}

TEST(JsonLecture, ReelsTrenteDeuxBitsAuPlusProche) {
  struct Cas {
    const char* texte;
    float attendu;
  };
  // 16777217 is 2^24 + 1, halfway between two floats, and goes to the even one, 16777216. 1e-46 is
  // less than half of the smallest denormal and becomes zero.
  const Cas cas[] = {
      {"0.1", 0.1f},
      {"50", 50.0f},
      {"-3", -3.0f},
      {"16777217", 16777216.0f},
      {"18446744073709551615", 18446744073709551615.0f},
      {"3.4028235e38", FLT_MAX},
      {"3.4028236e38", FLT_MAX},
      {"1e39", FLT_MAX},  // beyond the 32-bit range: saturated, never infinite
      {"-1e300", -FLT_MAX},
      {"1.7976931348623157e308", FLT_MAX},
      {"1e-46", 0.0f},
      {"1.4e-45", 1.4e-45f},
  };
  for (const auto& c : cas) EXPECT_EQ(json::lire_f32(json::analyser(c.texte)), c.attendu) << c.texte;
  // Rounded through the 64-bit real, these digits would land on the neighbouring 32-bit real
  // and the value written would not read back.
  EXPECT_NE(static_cast<float>(7.038531e-26), 7.038531e-26f);
  EXPECT_EQ(json::lire_f32(json::analyser("7.038531e-26")), 7.038531e-26f);
  // The same digits must round the same way from a tree, so comme_arbre has to keep what lire_f32
  // needs to avoid rounding twice.
  EXPECT_EQ(json::lire_f32(json::comme_arbre(json::analyser("[7.038531e-26]")).elements[0]), 7.038531e-26f);
  EXPECT_TRUE(std::signbit(json::lire_f32(json::analyser("-0.0"))));
  // Saturation is for finite values beyond the range; an infinity or a NaN passes through
  // f32_sature unchanged.
  EXPECT_TRUE(std::isinf(json::f32_sature(INFINITY)));
  EXPECT_TRUE(std::isnan(json::f32_sature(NAN)));
}

TEST(JsonLecture, MapsEtOptionnels) {
  const auto v = json::analyser(R"({"b": 2, "a": 1, "b": 3})");
  // In a map a repeated key is no error, unlike a repeated field of a record: the last value, 3,
  // replaces 2.
  const auto m = json::lire_map<std::uint8_t>(v, json::lire_u8);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m.begin()->first, "a");
  EXPECT_EQ(m.at("b"), 3);
  // null gives an empty optional; another value goes to the reader passed in.
  EXPECT_FALSE(json::lire_optionnel<float>(json::analyser("null"), json::lire_f32));
  EXPECT_EQ(json::lire_optionnel<float>(json::analyser("2"), json::lire_f32), 2.0f);
}

TEST(JsonLecture, UneCleHorsDuRecordEstUneFauteDeProgramme) {
  const json::LecteurRecord r(json::analyser("{}"), "Essai", {"nom"});
  // The key is checked against the record's own list, not against the input, so asking for an
  // undeclared one throws even though a merely absent field would not.
  EXPECT_THROW(r.champ("autre"), std::logic_error);
}
