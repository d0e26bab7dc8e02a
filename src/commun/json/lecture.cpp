// Strict readers and the record reader, with the conventional failure messages.
#include "commun/json/lecture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "commun/json/nombres.h"
#include "commun/texte.h"

namespace json {

namespace {

// A real as the messages show it: all its digits, never an exponent, always a point.
std::string reel_affiche(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  return notation_ordinaire(decimal_court(d));
}

// Digits come out lowest first, so each goes in front of the previous ones; testing after the body
// makes zero give "0" instead of an empty text.
std::string hexa(char32_t point) {
  static const char chiffres[] = "0123456789abcdef";
  std::string s;
  do {
    s.insert(s.begin(), chiffres[point & 0xF]);
    point >>= 4;
  } while (point != 0);
  return s;
}

// A text between quotation marks, quotes, backslashes and control characters escaped.
std::string texte_affiche(std::string_view t) {
  std::string s = "\"";
  for (std::size_t i = 0; i < t.size();) {
    const auto lu = commun::decoder_utf8(t, i);
    // Bytes that do not decode count as U+FFFD with a length of one, so the loop moves on and
    // picks up again at the next byte.
    const char32_t p = lu ? lu->point : 0xFFFD;
    const std::size_t longueur = lu ? lu->longueur : 1;
    switch (p) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      case 0: s += "\\0"; break;
      default:
        if (p < 0x20 || (p >= 0x7F && p <= 0x9F)) {
          s += "\\u{" + hexa(p) + "}";
        } else if (lu) {
          s.append(t, i, longueur);
        } else {
          commun::ajouter_utf8(s, 0xFFFD);
        }
    }
    i += longueur;
  }
  return s + "\"";
}

// Where a fault about this value is placed: an array or object where something else was
// wanted is found at its opening bracket; any other value once it was read.
Position place_du_type(const Valeur& v) { return v.est_tableau() || v.est_objet() ? v.debut : v.fin; }

// Separates two failures: a whole number outside T is an invalid value, anything else an invalid
// type. For u8, 300 and -1 are invalid values, while 3.0 was read as a real and is an invalid
// type.
template <class T>
T lire_non_signe(const Valeur& v, const char* nom) {
  if (v.sorte == Valeur::Sorte::Entier) {
    if (v.entier <= std::numeric_limits<T>::max()) return static_cast<T>(v.entier);
    throw erreur_valeur(v, nom);
  }
  if (v.sorte == Valeur::Sorte::EntierNegatif) throw erreur_valeur(v, nom);
  throw erreur_type(v, nom);
}

template <class T>
T lire_signe(const Valeur& v, const char* nom) {
  using L = std::numeric_limits<T>;
  if (v.sorte == Valeur::Sorte::Entier) {
    // The maximum is cast so that both sides compare as unsigned. For i32, 2147483647 passes and
    // 2147483648 is an invalid value.
    if (v.entier <= static_cast<std::uint64_t>(L::max())) return static_cast<T>(v.entier);
    throw erreur_valeur(v, nom);
  }
  if (v.sorte == Valeur::Sorte::EntierNegatif) {
    if (v.entier_negatif >= L::min()) return static_cast<T>(v.entier_negatif);
    throw erreur_valeur(v, nom);
  }
  throw erreur_type(v, nom);
}

}  // namespace

std::string decrire_trouve(const Valeur& v) {
  switch (v.sorte) {
    case Valeur::Sorte::Nul: return "null";
    case Valeur::Sorte::Booleen: return v.booleen ? "boolean `true`" : "boolean `false`";
    case Valeur::Sorte::Entier: return "integer `" + std::to_string(v.entier) + "`";
    case Valeur::Sorte::EntierNegatif: return "integer `" + std::to_string(v.entier_negatif) + "`";
    case Valeur::Sorte::Reel: return "floating point `" + reel_affiche(v.reel) + "`";
    case Valeur::Sorte::Texte: return "string " + texte_affiche(v.texte);
    case Valeur::Sorte::Tableau: return "sequence";
    case Valeur::Sorte::Objet: return "map";
    case Valeur::Sorte::HorsPlage: return "number `" + v.texte + "`";
  }
  return "";
}

// A number whose range failure was deferred by the text reader fails here with that same message,
// whatever kind was expected.
Erreur erreur_type(const Valeur& v, std::string_view attendu) {
  if (v.est_hors_plage()) return Erreur("number out of range", v.fin);
  return Erreur("invalid type: " + decrire_trouve(v) + ", expected " + std::string(attendu), place_du_type(v));
}

// Placed at the end of the value even for an array or object, unlike erreur_type, which points at
// their opening bracket.
Erreur erreur_valeur(const Valeur& v, std::string_view attendu) {
  if (v.est_hors_plage()) return Erreur("number out of range", v.fin);
  return Erreur("invalid value: " + decrire_trouve(v) + ", expected " + std::string(attendu), v.fin);
}

Erreur erreur_sur(const Valeur& v, std::string message) { return Erreur(std::move(message), v.fin); }

// `attendus` is also the index of the first element in excess, so the array must hold more than
// that many or at() throws.
Erreur erreur_trop_d_elements(const Valeur& tableau, std::size_t attendus) {
  const Position debut = tableau.elements.at(attendus).debut;
  // One is added to count the first byte of the excess element, as the text reader does for a byte
  // it looks at. In [1,2,3,4,5] with four expected, the 5 starts at column 9 and the fault is at
  // 10.
  if (debut.connue()) return Erreur("trailing characters", Position{debut.ligne, debut.colonne + 1});
  return Erreur("invalid length " + std::to_string(tableau.elements.size()) + ", expected fewer elements in array");
}

std::string lire_texte(const Valeur& v) {
  if (!v.est_texte()) throw erreur_type(v, "a string");
  return v.texte;
}

bool lire_booleen(const Valeur& v) {
  if (!v.est_booleen()) throw erreur_type(v, "a boolean");
  return v.booleen;
}

float lire_f32(const Valeur& v) {
  switch (v.sorte) {
    // Large whole numbers are rounded, not refused: 16777217 becomes 16777216.
    case Valeur::Sorte::Entier: return static_cast<float>(v.entier);
    case Valeur::Sorte::EntierNegatif: return static_cast<float>(v.entier_negatif);
    // reel32 was converted straight from the written digits; narrowing the 64-bit real instead
    // would round twice and could give a neighbouring float.
    case Valeur::Sorte::Reel: return v.reel32;
    default: throw erreur_type(v, "f32");
  }
}

double lire_f64(const Valeur& v) {
  if (!v.est_nombre()) throw erreur_type(v, "f64");
  return v.nombre();
}

std::uint8_t lire_u8(const Valeur& v) { return lire_non_signe<std::uint8_t>(v, "u8"); }
std::uint16_t lire_u16(const Valeur& v) { return lire_non_signe<std::uint16_t>(v, "u16"); }
std::uint32_t lire_u32(const Valeur& v) { return lire_non_signe<std::uint32_t>(v, "u32"); }
std::uint64_t lire_u64(const Valeur& v) { return lire_non_signe<std::uint64_t>(v, "u64"); }
std::int32_t lire_i32(const Valeur& v) { return lire_signe<std::int32_t>(v, "i32"); }
std::int64_t lire_i64(const Valeur& v) { return lire_signe<std::int64_t>(v, "i64"); }

std::array<std::uint8_t, 4> lire_couleur(const Valeur& v) {
  static constexpr const char* attendu = "an array of length 4";
  if (!v.est_tableau()) throw erreur_type(v, attendu);
  std::array<std::uint8_t, 4> couleur{};
  const std::size_t n = std::min<std::size_t>(v.elements.size(), 4);
  // Elements are read before the length is judged, so [300] fails on the value 300 and not on its
  // length of 1.
  for (std::size_t i = 0; i < n; ++i) couleur[i] = lire_u8(v.elements[i]);
  if (v.elements.size() < 4) {
    throw Erreur("invalid length " + std::to_string(v.elements.size()) + ", expected " + attendu, v.fin);
  }
  if (v.elements.size() > 4) throw erreur_trop_d_elements(v, 4);
  return couleur;
}

// Matches the value to the declared keys once, so that champ only looks up a pointer. champs_ runs
// parallel to cles_ and points into `v`, which must outlive this reader; a null pointer marks an
// absent field. An object is matched by key, an array by position.
LecteurRecord::LecteurRecord(const Valeur& v, std::string_view nom_record,
                             std::initializer_list<std::string_view> cles)
    : cles_(cles.begin(), cles.end()), champs_(cles.size(), nullptr) {
  const auto rang = [&](std::string_view cle) -> std::size_t {
    return static_cast<std::size_t>(std::find(cles_.begin(), cles_.end(), cle) - cles_.begin());
  };
  if (v.est_objet()) {
    for (const auto& m : v.membres) {
      const std::size_t i = rang(m.cle);
      // Undeclared keys are skipped, even when repeated; only a declared key can be a duplicate.
      if (i == cles_.size()) continue;
      // The pointer tells that the key was seen, so a first occurrence holding null still counts.
      if (champs_[i]) throw Erreur("duplicate field `" + m.cle + "`", m.fin_cle);
      champs_[i] = &m.valeur;
    }
  } else if (v.est_tableau()) {
    if (v.elements.size() > cles_.size()) throw erreur_trop_d_elements(v, cles_.size());
    // A shorter array is accepted here: with three keys and two elements, the third field stays
    // null.
    for (std::size_t i = 0; i < v.elements.size(); ++i) champs_[i] = &v.elements[i];
  } else {
    throw erreur_type(v, "struct " + std::string(nom_record));
  }
}

const Valeur* LecteurRecord::champ(std::string_view cle) const {
  const auto it = std::find(cles_.begin(), cles_.end(), cle);
  // Asking for an undeclared key is a mistake in the calling code, not in the data, hence
  // logic_error; a declared key absent from the data returns null.
  if (it == cles_.end()) throw std::logic_error("LecteurRecord: the record has no key " + std::string(cle));
  return champs_[static_cast<std::size_t>(it - cles_.begin())];
}

}  // namespace json
