// Writing JSON: the file layout (two-space indent, one key or element per line), 32-bit
// reals in their shortest form, compact text for answers and events.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "commun/json/valeur.h"

namespace json {

// A 32-bit real in the shortest digits that read back to the same value: plain notation
// with a point when the exponent of the first digit is in [-6, 12] (2.0, 0.1, 100.0,
// 0.000001), else exponent notation (1e-7, 1.5e+20); "null" when not finite.
std::string ecrire_f32(float f);

// A 64-bit real in the same way, plain notation for exponents in [-5, 15]; "null" when not
// finite.
std::string ecrire_f64(double d);

// A string as a JSON string: only the quotation mark and the backslash escaped, the control
// characters as \b \t \n \f \r or \u00xx; every other byte unchanged.
void ecrire_texte_json(std::string& sortie, std::string_view texte);

// Builds a JSON text in the file layout: each key of an object and each element of an array
// on a line of its own, indented two spaces a level, `"key": value`, "[]" and "{}" for empty
// containers, no line break at the end. Keys are written in the order they are given.
class Ecrivain {
 public:
  void debut_objet();
  void fin_objet();
  void debut_tableau();
  void fin_tableau();
  void cle(std::string_view cle);

  void texte(std::string_view t);
  void f32(float f);
  void f64(double d);
  void entier(std::uint64_t n);
  void entier_signe(std::int64_t n);
  void booleen(bool b);
  void nul();
  void couleur(const std::array<std::uint8_t, 4>& c);  // [r, g, b, w], one number a line

  const std::string& resultat() const { return sortie_; }
  // The text, handed over without a copy; the writer is spent.
  std::string rendre() && { return std::move(sortie_); }

 private:
  struct Niveau {
    bool objet;
    std::size_t nombre;
  };
  void avant_valeur();
  void nouvelle_ligne();
  void ouvrir(bool objet);
  void fermer(bool objet);
  void scalaire(std::string_view ecrit);

  std::vector<Niveau> niveaux_;
  bool apres_cle_ = false;
  std::string sortie_;
};

// Writes a value read earlier (members in their order, duplicates included; reals as 64-bit).
void ecrire_valeur(Ecrivain& e, const Valeur& v);

// Compact JSON of an answer-side value: no spaces, object keys in byte order, strings
// escaped as above, reals as ecrire_f64.
std::string ecrire_compact(const nlohmann::json& j);

// The 64-bit real of the same value, or null when the value is not finite.
nlohmann::json f32_en_valeur(float f);

}  // namespace json
