// Phones' changes a page has not yet seen, laid over the page's saves.
#include "donnees/telephone_non_vu.h"

namespace donnees {

namespace {

template <class T>
void oublier_si_vu(std::optional<T>& change, const std::optional<T>& vu) {
  if (change && vu && *change == *vu) change.reset();
}

template <class T>
bool poser(const std::optional<T>& change, T& valeur) {
  if (!change || valeur == *change) return false;
  valeur = *change;
  return true;
}

}  // namespace

void oublier_vus(ChangementsTelephone& changements, const VusParLaPage& vus) {
  oublier_si_vu(changements.general, vus.general);
  oublier_si_vu(changements.volume, vus.volume);
  oublier_si_vu(changements.ambiance, vus.ambiance);
  if (!changements.ambiance) changements.scene.clear();
}

bool poser_non_vus(const ChangementsTelephone& changements, Donnees& d) {
  bool change = poser(changements.general, d.general);
  change |= poser(changements.volume, d.volume);
  if (changements.ambiance && d.scene != changements.scene) {
    d.scene = changements.scene;
    change = true;
  }
  return change;
}

}  // namespace donnees
