// The shared output record and the stop of the output thread.
#include "sortie/sortie_boitier.h"


namespace sortie {

EtatBoitier PartageSortie::lire_etat() {
  std::lock_guard garde(verrou_etat);
  return publie.etat;
}

void SortieBoitier::demarrer_fil(std::function<void()> corps) {
  std::lock_guard garde(verrou_fil_);
  fil_.emplace(std::move(corps));
}

void SortieBoitier::arreter() {
  if (arret) arret->store(true);
  std::optional<std::thread> fil;
  std::lock_guard garde(verrou_fil_);
  fil.swap(fil_);
  if (fil && fil->joinable()) fil->join();
}

SortieBoitier::~SortieBoitier() { arreter(); }

}  // namespace sortie
