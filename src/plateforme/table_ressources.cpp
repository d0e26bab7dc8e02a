// The resource table: ids given, looked up and closed.
#include "plateforme/table_ressources.h"

namespace plateforme {

// Looks for the same pointer among the open ids, so an object given twice gets its first id back;
// the scan grows with the number of open ids.
std::uint32_t TableRessources::ajouter(const std::shared_ptr<Ressource>& objet) {
  for (const auto& [rid, o] : ouvertes_)
    if (o == objet) return rid;
  const std::uint32_t rid = suivant_++;
  ouvertes_.emplace(rid, objet);
  return rid;
}

std::shared_ptr<Ressource> TableRessources::chercher(std::uint32_t rid) const {
  const auto i = ouvertes_.find(rid);
  return i == ouvertes_.end() ? nullptr : i->second;
}

void TableRessources::fermer(std::uint32_t rid) {
  const auto i = ouvertes_.find(rid);
  if (i == ouvertes_.end()) throw appli::ErreurPont(texte_invalide(rid));
  // Taken out before the erase, so the object outlives its entry and `rid` is already unknown
  // while `fermer` runs.
  std::shared_ptr<Ressource> objet = std::move(i->second);
  ouvertes_.erase(i);
  objet->fermer();
}

std::string TableRessources::texte_invalide(std::uint32_t rid) {
  return "resource id " + std::to_string(rid) + " is invalid";
}

}  // namespace plateforme
