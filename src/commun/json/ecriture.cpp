// The JSON writers: the indented file layout, the compact form, reals and strings.
#include "commun/json/ecriture.h"

#include <cmath>
#include <stdexcept>

#include "commun/json/nombres.h"

namespace json {

// Turns values into JSON text along two paths: Ecrivain appends to one growing string in the
// indented layout, and a recursive function writes nlohmann values without spaces. Both use the
// same functions for reals and strings. Ecrivain keeps a stack of open containers and a flag for a
// key still waiting for its value. Each value passes through avant_valeur, which settles the
// comma, line break and indent before the text is appended, so calls must come in document order.
std::string ecrire_f32(float f) {
  if (!std::isfinite(f)) return "null";
  return notation_bornee(decimal_court(f), -6, 12);
}

std::string ecrire_f64(double d) {
  if (!std::isfinite(d)) return "null";
  return notation_bornee(decimal_court(d), -5, 15);
}

void ecrire_texte_json(std::string& sortie, std::string_view texte) {
  static const char hexa[] = "0123456789abcdef";
  sortie += '"';
  for (const char c : texte) {
    switch (c) {
      case '"': sortie += "\\\""; break;
      case '\\': sortie += "\\\\"; break;
      case '\b': sortie += "\\b"; break;
      case '\t': sortie += "\\t"; break;
      case '\n': sortie += "\\n"; break;
      case '\f': sortie += "\\f"; break;
      case '\r': sortie += "\\r"; break;
      default:
        // char may be signed: without the cast, the bytes of multi-byte UTF-8 characters would
        // compare as negative and be escaped as controls.
        if (static_cast<unsigned char>(c) < 0x20) {
          sortie += "\\u00";
          sortie += hexa[(c >> 4) & 0xF];
          sortie += hexa[c & 0xF];
        } else {
          sortie += c;
        }
    }
  }
  sortie += '"';
}

void Ecrivain::nouvelle_ligne() {
  Niveau& n = niveaux_.back();
  // Counts the entry as it is opened, so the comma comes before the second and later ones and none
  // trails the last.
  if (n.nombre++ > 0) sortie_ += ',';
  sortie_ += '\n';
  sortie_.append(2 * niveaux_.size(), ' ');
}

void Ecrivain::avant_valeur() {
  // The value stays on the line of its key; cle already counted the member and wrote the comma and
  // the indent.
  if (apres_cle_) {
    apres_cle_ = false;
    return;
  }
  // With nothing open, text already present means that a complete value was written, and a JSON
  // text holds just one.
  if (niveaux_.empty()) {
    if (!sortie_.empty()) throw std::logic_error("Ecrivain: a second value at the top");
    return;
  }
  if (niveaux_.back().objet) throw std::logic_error("Ecrivain: a value without its key");
  nouvelle_ligne();
}

void Ecrivain::cle(std::string_view cle) {
  if (niveaux_.empty() || !niveaux_.back().objet || apres_cle_) throw std::logic_error("Ecrivain: a key out of place");
  nouvelle_ligne();
  ecrire_texte_json(sortie_, cle);
  sortie_ += ": ";
  apres_cle_ = true;
}

void Ecrivain::ouvrir(bool objet) {
  // Must run before the push: the new container is counted and indented as an entry of its parent,
  // not of itself.
  avant_valeur();
  sortie_ += objet ? '{' : '[';
  niveaux_.push_back(Niveau{objet, 0});
}

void Ecrivain::fermer(bool objet) {
  // A key still waiting for its value also blocks the closing, as the member would be incomplete.
  if (niveaux_.empty() || niveaux_.back().objet != objet || apres_cle_) {
    throw std::logic_error("Ecrivain: a closing that matches no opening");
  }
  // Read before the pop discards the level; an empty container closes on its opening line.
  const bool vide = niveaux_.back().nombre == 0;
  niveaux_.pop_back();
  if (!vide) {
    sortie_ += '\n';
    // The stack is now one shorter, so the bracket lines up with the line that opened the
    // container: an array inside the top object closes after two spaces.
    sortie_.append(2 * niveaux_.size(), ' ');
  }
  sortie_ += objet ? '}' : ']';
}

void Ecrivain::debut_objet() { ouvrir(true); }
void Ecrivain::fin_objet() { fermer(true); }
void Ecrivain::debut_tableau() { ouvrir(false); }
void Ecrivain::fin_tableau() { fermer(false); }

void Ecrivain::scalaire(std::string_view ecrit) {
  avant_valeur();
  sortie_ += ecrit;
}

void Ecrivain::texte(std::string_view t) {
  avant_valeur();
  ecrire_texte_json(sortie_, t);
}

void Ecrivain::f32(float f) { scalaire(ecrire_f32(f)); }
void Ecrivain::f64(double d) { scalaire(ecrire_f64(d)); }
void Ecrivain::entier(std::uint64_t n) { scalaire(std::to_string(n)); }
void Ecrivain::entier_signe(std::int64_t n) { scalaire(std::to_string(n)); }
void Ecrivain::booleen(bool b) { scalaire(b ? "true" : "false"); }
void Ecrivain::nul() { scalaire("null"); }

void Ecrivain::couleur(const std::array<std::uint8_t, 4>& c) {
  debut_tableau();
  for (const auto octet : c) entier(octet);
  fin_tableau();
}

void ecrire_valeur(Ecrivain& e, const Valeur& v) {
  switch (v.sorte) {
    case Valeur::Sorte::Nul: e.nul(); break;
    case Valeur::Sorte::Booleen: e.booleen(v.booleen); break;
    case Valeur::Sorte::Entier: e.entier(v.entier); break;
    case Valeur::Sorte::EntierNegatif: e.entier_signe(v.entier_negatif); break;
    case Valeur::Sorte::Reel: e.f64(v.reel); break;
    case Valeur::Sorte::Texte: e.texte(v.texte); break;
    // Such a number has no 64-bit real to write. The failure can come midway, with earlier members
    // already in the writer.
    case Valeur::Sorte::HorsPlage: throw Erreur("number out of range", v.fin);
    case Valeur::Sorte::Tableau:
      e.debut_tableau();
      for (const auto& element : v.elements) ecrire_valeur(e, element);
      e.fin_tableau();
      break;
    case Valeur::Sorte::Objet:
      e.debut_objet();
      for (const auto& m : v.membres) {
        e.cle(m.cle);
        ecrire_valeur(e, m.valeur);
      }
      e.fin_objet();
      break;
  }
}

namespace {

void compact(std::string& sortie, const nlohmann::json& j) {
  using T = nlohmann::json::value_t;
  switch (j.type()) {
    case T::null:
    case T::discarded: sortie += "null"; break;
    case T::boolean: sortie += j.get<bool>() ? "true" : "false"; break;
    case T::number_integer: sortie += std::to_string(j.get<std::int64_t>()); break;
    case T::number_unsigned: sortie += std::to_string(j.get<std::uint64_t>()); break;
    case T::number_float: sortie += ecrire_f64(j.get<double>()); break;
    case T::string: ecrire_texte_json(sortie, j.get_ref<const std::string&>()); break;
    // JSON has no binary kind, so bytes become an array of whole numbers: 0x01 0xFF gives [1,255].
    case T::binary: {
      sortie += '[';
      bool premier = true;
      for (const auto octet : j.get_binary()) {
        if (!premier) sortie += ',';
        premier = false;
        sortie += std::to_string(octet);
      }
      sortie += ']';
      break;
    }
    case T::array: {
      sortie += '[';
      bool premier = true;
      for (const auto& e : j) {
        if (!premier) sortie += ',';
        premier = false;
        compact(sortie, e);
      }
      sortie += ']';
      break;
    }
    case T::object: {
      sortie += '{';
      bool premier = true;
      for (const auto& [cle, valeur] : j.items()) {
        if (!premier) sortie += ',';
        premier = false;
        ecrire_texte_json(sortie, cle);
        sortie += ':';
        compact(sortie, valeur);
      }
      sortie += '}';
      break;
    }
  }
}

}  // namespace

std::string ecrire_compact(const nlohmann::json& j) {
  std::string sortie;
  compact(sortie, j);
  return sortie;
}

// Widening to 64 bits is exact but exposes the 32-bit rounding: 0.1f is later written by
// ecrire_compact as 0.10000000149011612, where ecrire_f32 gives 0.1.
nlohmann::json f32_en_valeur(float f) {
  if (!std::isfinite(f)) return nullptr;
  return static_cast<double>(f);
}

}  // namespace json
