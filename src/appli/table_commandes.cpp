// The command table grouped by name length.
#include "appli/table_commandes.h"

#include <stdexcept>
#include <string>

namespace appli {

// Fills the command table once, then looks names up in it by length. A name of 5 bytes goes to
// group 0 and one of 22 bytes to group 17, so trouver compares only names of equal length.
TableCommandes::TableCommandes(std::initializer_list<std::span<const Commande>> listes) {
  for (const auto& liste : listes) {
    for (const Commande& c : liste) {
      if (c.nom.size() < longueur_min || c.nom.size() > longueur_max || c.corps == nullptr)
        throw std::logic_error("commande mal déclarée : " + std::string(c.nom));
      // Sees the commands of earlier lists and those already filed from this one.
      if (trouver(c.nom) != nullptr)
        throw std::logic_error("commande déclarée deux fois : " + std::string(c.nom));
      groupes_[c.nom.size() - longueur_min].push_back(c);
    }
  }
}

const Commande* TableCommandes::trouver(std::string_view nom) const noexcept {
  // Must come before the subtraction: a 3-byte name would wrap to a huge unsigned index.
  if (nom.size() < longueur_min || nom.size() > longueur_max) return nullptr;
  for (const Commande& c : groupes_[nom.size() - longueur_min])
    if (c.nom == nom) return &c;
  return nullptr;
}

std::size_t TableCommandes::taille() const noexcept {
  std::size_t n = 0;
  for (const auto& g : groupes_) n += g.size();
  return n;
}

}  // namespace appli
