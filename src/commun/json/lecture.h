// Strict readers of JSON values and the record reader (object or array form). Every failure
// is an Erreur with the conventional message; a value read from text gives its position.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/json/valeur.h"

namespace json {

// ---- failures about a value ----

// What was found, as the messages name it: "null", "boolean `true`", "integer `5`",
// "floating point `2.5`", "string \"abc\"", "sequence", "map".
std::string decrire_trouve(const Valeur& v);
// "invalid type: <found>, expected <attendu>", placed where the reader found it.
Erreur erreur_type(const Valeur& v, std::string_view attendu);
// "invalid value: <found>, expected <attendu>", placed after the value.
Erreur erreur_valeur(const Valeur& v, std::string_view attendu);
// Any other message about a value, placed after it.
Erreur erreur_sur(const Valeur& v, std::string message);
// An array with more than `attendus` elements: "trailing characters" at the first extra
// element when read from text, else "invalid length N, expected fewer elements in array".
Erreur erreur_trop_d_elements(const Valeur& tableau, std::size_t attendus);

// ---- strict readers ----

std::string lire_texte(const Valeur& v);  // a string
bool lire_booleen(const Valeur& v);       // true or false
// Any number, to the nearest 32-bit real; a finite number beyond the 32-bit range gives
// the largest finite 32-bit real of its sign, so that what is kept can always be written
// and read back.
float lire_f32(const Valeur& v);
double lire_f64(const Valeur& v);  // any number
// Whole numbers of the type's range (a real such as 2.0 is refused).
std::uint8_t lire_u8(const Valeur& v);
std::uint16_t lire_u16(const Valeur& v);
std::uint32_t lire_u32(const Valeur& v);
std::uint64_t lire_u64(const Valeur& v);
std::int32_t lire_i32(const Valeur& v);
std::int64_t lire_i64(const Valeur& v);
// Exactly four whole numbers 0..255 (red, green, blue, white).
std::array<std::uint8_t, 4> lire_couleur(const Valeur& v);

// An array, each element read by `lire_element`.
template <class T, class F>
std::vector<T> lire_liste(const Valeur& v, F lire_element) {
  if (!v.est_tableau()) throw erreur_type(v, "a sequence");
  std::vector<T> liste;
  liste.reserve(v.elements.size());
  for (const auto& e : v.elements) liste.push_back(lire_element(e));
  return liste;
}

// An object, each value read by `lire_element`; of two equal keys the last one counts.
template <class T, class F>
std::map<std::string, T> lire_map(const Valeur& v, F lire_element) {
  if (!v.est_objet()) throw erreur_type(v, "a map");
  std::map<std::string, T> map;
  for (const auto& m : v.membres) map.insert_or_assign(m.cle, lire_element(m.valeur));
  return map;
}

// null, or the value read by `lire_element`.
template <class T, class F>
std::optional<T> lire_optionnel(const Valeur& v, F lire_element) {
  if (v.est_nul()) return std::nullopt;
  return lire_element(v);
}

// A record given as an object (keys matched exactly, unknown keys skipped any number of
// times, a key of the record given twice -> "duplicate field `k`") or as an array of its
// values in declaration order (a missing tail takes the defaults; more values than keys
// fail). Any other kind fails with "invalid type: ..., expected struct <nom_record>".
// The keys are kept as views: they must outlive the reader (string literals do).
class LecteurRecord {
 public:
  LecteurRecord(const Valeur& v, std::string_view nom_record, std::initializer_list<std::string_view> cles);

  // The value given for a key of the record, or nullptr when absent.
  const Valeur* champ(std::string_view cle) const;

  // The key's value read by `lire`, or `defaut` when absent.
  template <class T, class F>
  T lire_ou(std::string_view cle, T defaut, F lire) const {
    const Valeur* v = champ(cle);
    return v ? static_cast<T>(lire(*v)) : defaut;
  }

 private:
  std::vector<std::string_view> cles_;
  std::vector<const Valeur*> champs_;
};

}  // namespace json
