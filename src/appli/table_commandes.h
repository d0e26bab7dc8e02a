// The command table: every subsystem's commands grouped by the length of their name, matched
// by length and then byte by byte, with no hashing and no allocation.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "appli/commande.h"

namespace appli {

class TableCommandes {
 public:
  static constexpr std::size_t longueur_min = 5;
  static constexpr std::size_t longueur_max = 22;

  // Concatenates the subsystems' lists, in the order given. A name shorter than 5 or longer
  // than 22 bytes, or given twice, is a fault of the program: std::logic_error.
  explicit TableCommandes(std::initializer_list<std::span<const Commande>> listes);

  // The command of that name, or null. Any thread (the table never changes).
  const Commande* trouver(std::string_view nom) const noexcept;

  std::size_t taille() const noexcept;

 private:
  std::array<std::vector<Commande>, longueur_max - longueur_min + 1> groupes_;
};

}  // namespace appli
