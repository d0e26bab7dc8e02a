// The outcome of a sound operation: its value, or the French (or system) text of its failure.
#pragma once
#include <string>
#include <utility>
#include <variant>

namespace son {

struct Echec {
  std::string texte;
};

template <class T>
using OuEchec = std::variant<T, Echec>;

// The failure text of an outcome, or null when it succeeded.
template <class T>
const std::string* texte_echec(const OuEchec<T>& issue) {
  const Echec* e = std::get_if<Echec>(&issue);
  return e != nullptr ? &e->texte : nullptr;
}

}  // namespace son
