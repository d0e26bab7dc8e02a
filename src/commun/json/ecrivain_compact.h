// Compact JSON text with keys in the order they are given (records written straight to
// text in their declaration order): the same calls as Ecrivain, no whitespace at all.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json {

class EcrivainCompact {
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
  void couleur(const std::array<std::uint8_t, 4>& c);  // [r,g,b,w]

  const std::string& resultat() const { return sortie_; }
  // The text, handed over without a copy; the writer is spent.
  std::string rendre() && { return std::move(sortie_); }

 private:
  void avant_valeur();
  void ouvrir(char signe);
  void fermer(char signe);
  void scalaire(std::string_view ecrit);

  std::vector<std::size_t> nombres_;  // members or elements written, per open level
  bool apres_cle_ = false;
  std::string sortie_;
};

}  // namespace json
