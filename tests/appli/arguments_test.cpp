// Every argument kind: accepted, absent, null and wrong values.
#include "appli/arguments.h"

#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commun/json/lecture.h"

namespace {

using appli::Arguments;

// A record read like the commands' records: keys `a` (required) and `b`.
struct Paire {
  std::uint64_t a = 0;
  // Stays empty when the key is absent, which is why the case `{"a":2}` reads as `2/`.
  std::string b;
};
// Key order matters here: the cases also pass a record as an array, and `[4,"y"]` must fill `a`
// with 4 and `b` with "y". The unknown key `autre` is ignored, while a repeated `a` must be
// refused.
Paire lire_paire(const json::Valeur& v) {
  json::LecteurRecord r(v, "Paire", {"a", "b"});
  Paire p;
  const json::Valeur* a = r.champ("a");
  // Thrown as a plain JSON error, without the command or the key. The record cases expect it to
  // come out as an `ErreurPont` whose text has the usual prefix for `k` in front of these words.
  if (a == nullptr) throw json::Erreur("missing field `a`", {});
  p.a = json::lire_u64(*a);
  if (const json::Valeur* b = r.champ("b")) p.b = json::lire_texte(*b);
  return p;
}

// `to_chars` gives the shortest text that reads back as the same double, so 50.0 becomes `50` and
// -0.25 stays `-0.25`. It writes no terminating zero, so the string is built from the start and
// the returned end pointer.
std::string en_texte(double x) {
  char t[32];
  return std::string(t, std::to_chars(t, t + sizeof t, x).ptr);
}
template <class T>
std::string en_texte(const std::optional<T>& v) {
  if (!v) return "absent";
  // The branch must be `if constexpr`: for a string, the cast to double in the other branch would
  // not compile. Numbers pass through double, which is exact for the 16-bit addresses read this
  // way.
  if constexpr (std::is_same_v<T, std::string>) return *v;
  else return en_texte(static_cast<double>(*v));
}
std::string en_texte(const std::vector<std::string>& v) {
  std::string t;
  for (const auto& s : v) t += (t.empty() ? "" : ",") + s;
  return "[" + t + "]";
}
std::string en_texte(const std::vector<std::uint8_t>& v) {
  std::string t;
  // `to_string` takes the octet as an integer, so 255 is written as three digits; appending the
  // octet itself would add one raw character.
  for (auto o : v) t += (t.empty() ? "" : ",") + std::to_string(o);
  return "[" + t + "]";
}
std::string en_texte(const json::Valeur* v) {
  // A null pointer means that no value was given, whereas a JSON null that was really read is a
  // valid pointer and is written `null`. The required and optional value cases rely on this
  // difference.
  if (v == nullptr) return "absent";
  return json::vers_nlohmann(*v).dump();
}

// Reads key `k` of the arguments as one kind and writes what came out as text.
using Lecture = std::function<std::string(const Arguments&)>;
// The readers are named objects because the tables below hold pointers to them. They let one loop
// drive methods with different return types.
const Lecture texte = [](const Arguments& a) { return a.texte("k"); };
const Lecture texte_opt = [](const Arguments& a) { return en_texte(a.texte_optionnel("k")); };
const Lecture reel = [](const Arguments& a) { return en_texte(a.reel("k")); };
const Lecture reel_opt = [](const Arguments& a) { return en_texte(a.reel_optionnel("k")); };
const Lecture drapeau = [](const Arguments& a) { return std::string(a.drapeau("k") ? "oui" : "non"); };
const Lecture compte = [](const Arguments& a) { return std::to_string(a.compte("k")); };
const Lecture compte_32 = [](const Arguments& a) { return std::to_string(a.compte_32("k")); };
const Lecture signe_opt = [](const Arguments& a) {
  const auto v = a.entier_signe_optionnel("k");
  // Written straight from the integer, not through the optional overload of `en_texte`: that one
  // goes through double, which cannot hold 9223372036854775807 exactly, and the limit cases
  // compare every digit.
  return v ? std::to_string(*v) : std::string("absent");
};
const Lecture adresse = [](const Arguments& a) { return en_texte(a.adresse_dmx("k")); };
const Lecture octets = [](const Arguments& a) { return en_texte(a.octets("k")); };
const Lecture textes = [](const Arguments& a) { return en_texte(a.textes("k")); };
const Lecture textes_opt = [](const Arguments& a) {
  const auto v = a.textes_optionnels("k");
  // Unwrapped by hand because the optional template would try to cast the vector to double.
  return v ? en_texte(*v) : std::string("absent");
};
const Lecture record = [](const Arguments& a) {
  const Paire p = a.record("k", lire_paire);
  // The slash keeps the two fields apart, so `{"a":3,"b":"x"}` gives `3/x` and an empty `b` still
  // leaves a visible `3/`.
  return std::to_string(p.a) + "/" + p.b;
};
const Lecture record_opt = [](const Arguments& a) {
  const auto p = a.record_optionnel("k", lire_paire);
  return p ? std::to_string(p->a) + "/" + p->b : std::string("absent");
};
// The address is taken to reach the pointer overload, so a JSON null comes out as `null` and never
// as `absent`. The optional reader below turns that same null into `absent`.
const Lecture valeur = [](const Arguments& a) { return en_texte(&a.valeur("k")); };
const Lecture valeur_opt = [](const Arguments& a) { return en_texte(a.valeur_optionnelle("k")); };

// What a case expects: the value read, the missing-key failure, or a failure whose cause
// holds the given words.
struct Attendu {
  // `Manque` and `Invalide` both arrive as `ErreurPont`; just the message tells them apart. For
  // `Manque` the `texte` field is not used, since the whole message is fixed.
  enum { Valeur, Manque, Invalide } sorte;
  std::string texte;
};
Attendu vaut(std::string t) { return {Attendu::Valeur, std::move(t)}; }
const Attendu manque{Attendu::Manque, ""};
Attendu invalide(std::string mots) { return {Attendu::Invalide, std::move(mots)}; }

struct Cas {
  const char* sorte;
  const Lecture* lecture;
  const char* arguments;
  Attendu attendu;
};

// Holds the key and the command name that the tests use, so a case that read another key or built
// its arguments for another command would not match it.
const std::string kPrefixe = "invalid args `k` for command `essai`: ";

TEST(Arguments, ChaqueSorteAccepteRefuseEtTraiteAbsentEtNulCommeIlFaut) {
  // The integer cases separate form from range: 2.5 is an invalid type, while -1, or 4294967296
  // for 32 bits, is an invalid value. Limits are tried from both sides where possible, such as
  // 4294967295 accepted and 4294967296 refused. Null counts as absent for the optional kinds and
  // for the DMX address, but is an invalid type for the required ones, except the raw JSON value,
  // which returns it.
  const Cas cas[] = {
      {"texte", &texte, R"({"k":"a b"})", vaut("a b")},
      {"texte", &texte, R"({})", manque},
      {"texte", &texte, R"({"k":null})", invalide("invalid type")},
      {"texte", &texte, R"({"k":5})", invalide("invalid type")},
      {"texte optionnel", &texte_opt, R"({"k":"x"})", vaut("x")},
      {"texte optionnel", &texte_opt, R"({})", vaut("absent")},
      {"texte optionnel", &texte_opt, R"({"k":null})", vaut("absent")},
      {"texte optionnel", &texte_opt, R"({"k":true})", invalide("invalid type")},
      {"réel", &reel, R"({"k":50})", vaut("50")},
      {"réel", &reel, R"({"k":-0.25})", vaut("-0.25")},
      {"réel", &reel, R"({"k":"50"})", invalide("invalid type")},
      {"réel", &reel, R"({})", manque},
      {"réel", &reel, R"({"k":null})", invalide("invalid type")},
      {"réel optionnel", &reel_opt, R"({"k":7.5})", vaut("7.5")},
      {"réel optionnel", &reel_opt, R"({"k":3})", vaut("3")},
      {"réel optionnel", &reel_opt, R"({})", vaut("absent")},
      {"réel optionnel", &reel_opt, R"({"k":null})", vaut("absent")},
      {"réel optionnel", &reel_opt, R"({"k":"7"})", invalide("invalid type")},
      {"drapeau", &drapeau, R"({"k":true})", vaut("oui")},
      {"drapeau", &drapeau, R"({"k":false})", vaut("non")},
      {"drapeau", &drapeau, R"({"k":1})", invalide("invalid type")},
      {"drapeau", &drapeau, R"({})", manque},
      {"drapeau", &drapeau, R"({"k":null})", invalide("invalid type")},
      {"compte", &compte, R"({"k":0})", vaut("0")},
      {"compte", &compte, R"({"k":18446744073709551615})", vaut("18446744073709551615")},
      {"compte", &compte, R"({"k":2.5})", invalide("invalid type")},
      {"compte", &compte, R"({"k":-1})", invalide("invalid value")},
      {"compte", &compte, R"({})", manque},
      {"compte", &compte, R"({"k":null})", invalide("invalid type")},
      {"compte 32 bits", &compte_32, R"({"k":4294967295})", vaut("4294967295")},
      {"compte 32 bits", &compte_32, R"({"k":4294967296})", invalide("invalid value")},
      {"compte 32 bits", &compte_32, R"({"k":-3})", invalide("invalid value")},
      {"compte 32 bits", &compte_32, R"({})", manque},
      {"compte 32 bits", &compte_32, R"({"k":null})", invalide("invalid type")},
      {"entier signé optionnel", &signe_opt, R"({"k":-9223372036854775808})",
       vaut("-9223372036854775808")},
      {"entier signé optionnel", &signe_opt, R"({"k":9223372036854775807})",
       vaut("9223372036854775807")},
      {"entier signé optionnel", &signe_opt, R"({"k":9223372036854775808})",
       invalide("invalid value")},
      {"entier signé optionnel", &signe_opt, R"({"k":2.5})", invalide("invalid type")},
      {"entier signé optionnel", &signe_opt, R"({"k":"3"})", invalide("invalid type")},
      {"entier signé optionnel", &signe_opt, R"({})", vaut("absent")},
      {"entier signé optionnel", &signe_opt, R"({"k":null})", vaut("absent")},
      {"adresse DMX", &adresse, R"({"k":0})", vaut("0")},
      {"adresse DMX", &adresse, R"({"k":65535})", vaut("65535")},
      {"adresse DMX", &adresse, R"({"k":70000})", invalide("invalid value")},
      {"adresse DMX", &adresse, R"({"k":-1})", invalide("invalid value")},
      {"adresse DMX", &adresse, R"({"k":null})", vaut("absent")},
      {"adresse DMX", &adresse, R"({})", vaut("absent")},
      {"octets", &octets, R"({"k":[]})", vaut("[]")},
      {"octets", &octets, R"({"k":[0,255,7]})", vaut("[0,255,7]")},
      {"octets", &octets, R"({"k":[1,256]})", invalide("invalid value")},
      {"octets", &octets, R"({"k":[1.5]})", invalide("invalid type")},
      {"octets", &octets, R"({"k":"ab"})", invalide("invalid type")},
      {"octets", &octets, R"({})", manque},
      {"octets", &octets, R"({"k":null})", invalide("invalid type")},
      {"textes", &textes, R"({"k":["a","b"]})", vaut("[a,b]")},
      {"textes", &textes, R"({"k":[]})", vaut("[]")},
      {"textes", &textes, R"({"k":["a",1]})", invalide("invalid type")},
      {"textes", &textes, R"({})", manque},
      {"textes", &textes, R"({"k":null})", invalide("invalid type")},
      {"textes optionnels", &textes_opt, R"({"k":["a"]})", vaut("[a]")},
      {"textes optionnels", &textes_opt, R"({"k":null})", vaut("absent")},
      {"textes optionnels", &textes_opt, R"({})", vaut("absent")},
      {"textes optionnels", &textes_opt, R"({"k":"a"})", invalide("invalid type")},
      {"record", &record, R"({"k":{"a":3,"b":"x","autre":1}})", vaut("3/x")},
      {"record", &record, R"({"k":[4,"y"]})", vaut("4/y")},
      {"record", &record, R"({"k":{"a":1,"a":2}})", invalide("duplicate field `a`")},
      {"record", &record, R"({"k":{"b":"x"}})", invalide("missing field `a`")},
      {"record", &record, R"({"k":{"a":-1}})", invalide("invalid value")},
      {"record", &record, R"({"k":5})", invalide("invalid type")},
      {"record", &record, R"({})", manque},
      {"record", &record, R"({"k":null})", invalide("invalid type")},
      {"record optionnel", &record_opt, R"({"k":{"a":2}})", vaut("2/")},
      {"record optionnel", &record_opt, R"({"k":null})", vaut("absent")},
      {"record optionnel", &record_opt, R"({})", vaut("absent")},
      {"record optionnel", &record_opt, R"({"k":"a"})", invalide("invalid type")},
      {"valeur JSON", &valeur, R"({"k":{"x":[1,"deux"]}})", vaut(R"({"x":[1,"deux"]})")},
      {"valeur JSON", &valeur, R"({"k":null})", vaut("null")},
      {"valeur JSON", &valeur, R"({})", manque},
      {"valeur JSON optionnelle", &valeur_opt, R"({"k":false})", vaut("false")},
      {"valeur JSON optionnelle", &valeur_opt, R"({"k":null})", vaut("absent")},
      {"valeur JSON optionnelle", &valeur_opt, R"({})", vaut("absent")},
  };
  for (const Cas& c : cas) {
    // All cases share the same assertion lines, so this trace is what tells which row failed.
    SCOPED_TRACE(std::string(c.sorte) + " " + c.arguments);
    // Built outside the `try` blocks: the failures under test must come from reading a key, not
    // from the construction.
    const Arguments a("essai", c.arguments);
    switch (c.attendu.sorte) {
      case Attendu::Valeur:
        // An exception here is not caught by the loop; it ends the test as a failure and the
        // remaining rows are not run.
        EXPECT_EQ((*c.lecture)(a), c.attendu.texte);
        break;
      case Attendu::Manque:
        try {
          (*c.lecture)(a);
          // Records the failure without throwing, so the handler below is not entered and the next
          // rows still run.
          ADD_FAILURE() << "read without failure";
        } catch (const appli::ErreurPont& e) {
          // Compared in full, since this message has no part that depends on the kind being read.
          EXPECT_EQ(std::string(e.what()), kPrefixe + "command essai missing required key k");
        }
        break;
      case Attendu::Invalide:
        try {
          (*c.lecture)(a);
          ADD_FAILURE() << "read without failure";
        } catch (const appli::ErreurPont& e) {
          const std::string t = e.what();
          // Searching backwards from position 0 can match at the very start only, which makes this
          // a "begins with" check.
          EXPECT_EQ(t.rfind(kPrefixe, 0), 0u) << t;
          EXPECT_NE(t.find(c.attendu.texte), std::string::npos) << t;
          EXPECT_EQ(t.find(" at line "), std::string::npos) << t;  // the reader's message alone
        }
        break;
    }
  }
}

// The edge cases the screen meets, with the whole text it shows.
TEST(Arguments, LesCasLimitesDonnentLeTexteEntierDuPont) {
  struct Exact { const Lecture* lecture; const char* arguments; const char* texte; };
  // `texte` leaves out the common prefix, which is put back at the comparison. The expected type
  // named in each message is the reader's own: u64 for a count, u16 for an address, u8 for one
  // octet of a list, and so on.
  const Exact cas[] = {
      {&reel, R"({"k":"50"})", R"(invalid type: string "50", expected f64)"},
      {&compte, R"({"k":2.5})", "invalid type: floating point `2.5`, expected u64"},
      {&compte, R"({"k":-1})", "invalid value: integer `-1`, expected u64"},
      {&adresse, R"({"k":70000})", "invalid value: integer `70000`, expected u16"},
      {&octets, R"({"k":[0,256]})", "invalid value: integer `256`, expected u8"},
      {&texte, R"({"k":null})", "invalid type: null, expected a string"},
  };
  for (const Exact& c : cas) {
    const Arguments a("essai", c.arguments);
    try {
      (*c.lecture)(a);
      ADD_FAILURE() << c.arguments << " read without failure";
    } catch (const appli::ErreurPont& e) {
      EXPECT_EQ(std::string(e.what()), kPrefixe + c.texte);
    }
  }
}

TEST(Arguments, LeDernierDeDeuxMembresDuMemeNomCompte) {
  // Repeated keys are tolerated at the top level, unlike inside a record, where the same
  // repetition is a `duplicate field` failure.
  const Arguments a("essai", R"({"k":"premier","k":"second"})");
  EXPECT_EQ(a.texte("k"), "second");
}

TEST(Arguments, DesArgumentsQuiNeSontPasUnObjetNOntAucuneCle) {
  // The JSON string `"k"` is there because its content equals the key searched for; it must not be
  // taken for a member of that name.
  for (const char* texte : {"[1,2]", "null", "\"k\"", "3"}) {
    const Arguments a("essai", texte);
    EXPECT_FALSE(a.texte_optionnel("k").has_value()) << texte;
    // With no keys to find, a required reader fails just as it does on `{}`.
    EXPECT_THROW(a.texte("k"), appli::ErreurPont) << texte;
  }
}

TEST(Arguments, UnTexteQuiNestPasDuJsonFaitEchouerToutesLesLectures) {
  // The text stops after the colon. Building the object from it must still succeed, as the failure
  // is expected from each read.
  const Arguments a("essai", R"({"k": )");
  // Three of the four readers are optional ones: unreadable text must not pass for an absent key,
  // or a command would go on with its defaults.
  for (const Lecture* l : {&texte, &texte_opt, &reel_opt, &valeur_opt}) {
    try {
      (*l)(a);
      ADD_FAILURE() << "read without failure";
    } catch (const appli::ErreurPont& e) {
      EXPECT_EQ(std::string(e.what()).rfind(kPrefixe, 0), 0u) << e.what();
    }
  }
}

}  // namespace
