// Short forms for building value trees (answers, the document as a value): a colour as
// four numbers, and a list converted element by element.
#pragma once
#include <array>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace json {

// [red, green, blue, white] as four whole numbers.
inline nlohmann::json couleur_en_valeur(const std::array<std::uint8_t, 4>& c) {
  return nlohmann::json::array({c[0], c[1], c[2], c[3]});
}

// An array holding `convertir(element)` for each element of `liste`.
template <class L, class F>
nlohmann::json liste_en_valeur(const L& liste, F convertir) {
  nlohmann::json l = nlohmann::json::array();
  for (const auto& element : liste) l.push_back(convertir(element));
  return l;
}

}  // namespace json
