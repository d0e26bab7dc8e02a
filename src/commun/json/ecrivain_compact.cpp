// Compact JSON text in the order the keys are given.
#include "commun/json/ecrivain_compact.h"

#include "commun/json/ecriture.h"

namespace json {

// Builds JSON text without white space by appending to one string, with a stack that counts the
// entries of each open container. A value after a key adds no comma, since cle has already counted
// the member; otherwise a comma precedes the second and later elements. Callers must keep the
// order themselves: cle and the closings use the top of the stack, so they need an open container,
// and one value must follow each key.
void EcrivainCompact::avant_valeur() {
  if (apres_cle_) {
    apres_cle_ = false;
    return;
  }
  if (!nombres_.empty() && nombres_.back()++ > 0) sortie_ += ',';
}

void EcrivainCompact::cle(std::string_view cle) {
  if (nombres_.back()++ > 0) sortie_ += ',';
  ecrire_texte_json(sortie_, cle);
  sortie_ += ':';
  apres_cle_ = true;
}

void EcrivainCompact::ouvrir(char signe) {
  // Counts the container in its parent before its own count starts at zero.
  avant_valeur();
  sortie_ += signe;
  nombres_.push_back(0);
}

void EcrivainCompact::fermer(char signe) {
  nombres_.pop_back();
  sortie_ += signe;
}

void EcrivainCompact::debut_objet() { ouvrir('{'); }
void EcrivainCompact::fin_objet() { fermer('}'); }
void EcrivainCompact::debut_tableau() { ouvrir('['); }
void EcrivainCompact::fin_tableau() { fermer(']'); }

void EcrivainCompact::scalaire(std::string_view ecrit) {
  avant_valeur();
  sortie_ += ecrit;
}

void EcrivainCompact::texte(std::string_view t) {
  avant_valeur();
  ecrire_texte_json(sortie_, t);
}

void EcrivainCompact::f32(float f) { scalaire(ecrire_f32(f)); }
void EcrivainCompact::f64(double d) { scalaire(ecrire_f64(d)); }
void EcrivainCompact::entier(std::uint64_t n) { scalaire(std::to_string(n)); }
void EcrivainCompact::entier_signe(std::int64_t n) { scalaire(std::to_string(n)); }
void EcrivainCompact::booleen(bool b) { scalaire(b ? "true" : "false"); }
void EcrivainCompact::nul() { scalaire("null"); }

void EcrivainCompact::couleur(const std::array<std::uint8_t, 4>& c) {
  debut_tableau();
  for (std::uint8_t octet : c) entier(octet);
  fin_tableau();
}

}  // namespace json
