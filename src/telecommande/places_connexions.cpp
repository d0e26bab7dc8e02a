/*
 * Counts open connections per peer address and in total, under one mutex. `prendre` checks both
 * limits and adds to both counts in one locked step, then hands out a `PlaceConnexion` whose
 * destructor calls `liberer_connexion` to undo it.
 */
#include "telecommande/places_connexions.h"

namespace telecommande {

std::optional<PlaceConnexion> PlacesConnexions::prendre(const std::shared_ptr<PlacesConnexions>& places,
                                                        const std::string& adresse) {
  std::lock_guard garde(places->verrou_);
  // `find` rather than `[]`, so that a refused address leaves no empty entry in the map.
  const auto trouvee = places->par_adresse_.find(adresse);
  const std::size_t n = trouvee == places->par_adresse_.end() ? 0 : trouvee->second;
  if (n >= connexions_par_adresse_maximum || places->total_ >= connexions_maximum) return std::nullopt;
  ++places->total_;
  places->par_adresse_[adresse] = n + 1;
  return std::optional<PlaceConnexion>(std::in_place, places, adresse);
}

void PlacesConnexions::liberer_connexion(const std::string& adresse) {
  std::lock_guard garde(verrou_);
  if (total_ > 0) --total_;
  const auto trouvee = par_adresse_.find(adresse);
  if (trouvee == par_adresse_.end()) return;
  // The last place erases the entry, so the map does not grow with every address ever seen.
  if (trouvee->second <= 1)
    par_adresse_.erase(trouvee);
  else
    --trouvee->second;
}

std::size_t PlacesConnexions::total() const {
  std::lock_guard garde(verrou_);
  return total_;
}

std::size_t PlacesConnexions::nombre(const std::string& adresse) const {
  std::lock_guard garde(verrou_);
  const auto trouvee = par_adresse_.find(adresse);
  return trouvee == par_adresse_.end() ? 0 : trouvee->second;
}

}  // namespace telecommande
