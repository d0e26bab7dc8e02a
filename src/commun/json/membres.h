// Short forms for the text writers (json::Ecrivain, json::EcrivainCompact): one member of an
// open object per call, and an array written element by element.
#pragma once
#include <cstdint>
#include <string_view>

namespace json {

template <class E>
void membre_texte(E& e, std::string_view cle, std::string_view valeur) {
  e.cle(cle);
  e.texte(valeur);
}

template <class E>
void membre_entier(E& e, std::string_view cle, std::uint64_t valeur) {
  e.cle(cle);
  e.entier(valeur);
}

template <class E>
void membre_f32(E& e, std::string_view cle, float valeur) {
  e.cle(cle);
  e.f32(valeur);
}

template <class E>
void membre_booleen(E& e, std::string_view cle, bool valeur) {
  e.cle(cle);
  e.booleen(valeur);
}

// An array holding each element of `liste` as `ecrire(e, element)` writes it.
template <class E, class L, class F>
void tableau(E& e, const L& liste, F ecrire) {
  e.debut_tableau();
  for (const auto& element : liste) ecrire(e, element);
  e.fin_tableau();
}

// The key, then the array.
template <class E, class L, class F>
void membre_tableau(E& e, std::string_view cle, const L& liste, F ecrire) {
  e.cle(cle);
  tableau(e, liste, ecrire);
}

}  // namespace json
