// Starting and stopping a lamp's rotations, with the groups that exclude one another,
// and changing its gait.
#include <algorithm>

#include "lampes/capacites.h"
#include "lampes/mouvements.h"
#include "moteur/moteur.h"

namespace moteur {

namespace {

// Whether a new rotation of group g removes a running one of group h.
bool exclut(lampes::GroupeMouvement g, lampes::GroupeMouvement h) {
  using G = lampes::GroupeMouvement;
  // Pan and tilt may turn together, since axes_tete removes only a figure, while a figure removes
  // both axes and the figure before it. Arms follow the same scheme: single arms add up, a dance
  // replaces them all.
  switch (g) {
    case G::axes_tete: return h == G::figures_tete;
    case G::figures_tete: return h == G::axes_tete || h == G::figures_tete;
    case G::bras: return h == G::danses_bras;
    case G::danses_bras: return h == G::bras || h == G::danses_bras;
    case G::aucun: return false;
  }
  return false;
}

}  // namespace

// Toggles one rotation. The lamp and the rotation are both checked before rotations_ is touched,
// so a refused call adds no entry there, though finir_acte has already run by then.
Bascule Moteur::basculer_rotation(const std::string& lampe, const std::string& rotation) {
  finir_acte(1.0);
  const LampeMoteur* l = trouver_lampe(lampe);
  if (!l) return Bascule::lampe_inconnue;
  const auto possibles = lampes::mouvements_possibles(*l->fiche);
  if (std::none_of(possibles.begin(), possibles.end(), [&](const lampes::RotationPossible& p) { return p.id == rotation; })) {
    return Bascule::rotation_impossible;
  }
  rotations_changees();
  // The subscript creates the list on first use, and a list emptied by a stop stays in the map.
  // Readers must therefore treat an empty list like a missing one, as poser_allure does.
  std::vector<std::string>& liste = rotations_[lampe];
  const auto present = std::find(liste.begin(), liste.end(), rotation);
  if (present != liste.end()) {
    liste.erase(present);
    return Bascule::arretee;
  }
  const lampes::GroupeMouvement g = lampes::lire_mouvement(rotation);
  std::erase_if(liste, [&](const std::string& id) { return exclut(g, lampes::lire_mouvement(id)); });
  liste.push_back(rotation);
  return Bascule::tourne;
}

bool Moteur::poser_allure(const std::string& lampe, moteur::Allure allure) {
  if (!trouver_lampe(lampe)) return false;
  const auto tournantes = rotations_.find(lampe);
  // The fade is wanted only when something turns and the gait really differs; a lamp with no
  // stored gait counts as different. It starts before the new gait is stored.
  if (tournantes != rotations_.end() && !tournantes->second.empty()) {
    const auto ancienne = allures_.find(lampe);
    if (ancienne == allures_.end() || !(ancienne->second == allure)) demarrer_fondu(maintenant(), 0.5);
  }
  allures_[lampe] = std::move(allure);
  rotations_changees();
  return true;
}

void Moteur::remplacer_allures(moteur::Allures allures) {
  allures_ = std::move(allures);
  rotations_changees();
}

}  // namespace moteur
