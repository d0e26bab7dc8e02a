// The rotations each lamp can do, and starting or stopping one on the live engine.
#include "commandes/rotations.h"

#include "appli/appli.h"
#include "appli/garde_lampes.h"
#include "lampes/capacites.h"
#include "moteur/moteur_partage.h"

namespace lampes {

// Lists the rotations the lamps can do and toggles one on the live engine. The listing goes from
// each lamp to its type in the library, then to that type's movements, and ends as JSON. The
// toggle asks the lamp guard first, then lets the engine decide and turns its verdict into a
// boolean or a sentence.
nlohmann::json convertir_rotations_possibles(const LampeLue& lampe, const std::vector<RotationPossible>& possibles) {
  nlohmann::json liste = nlohmann::json::array();
  for (const RotationPossible& p : possibles) liste.push_back({{"id", p.id}, {"nom", p.nom}, {"sorte", p.sorte}});
  return {{"id", lampe.id}, {"nom", lampe.nom}, {"possibles", std::move(liste)}};
}

nlohmann::json lister_rotations_possibles(const std::vector<LampeLue>& lampes, const BibliothequeFiches& b) {
  nlohmann::json reponse = nlohmann::json::array();
  for (const LampeLue& l : lampes) {
    const FichePartagee fiche = trouver_fiche(b, l.profil);
    // An unknown type is skipped rather than refused, so the answer can be shorter than the room.
    if (!fiche) continue;
    const std::vector<RotationPossible> possibles = mouvements_possibles(*fiche);
    if (!possibles.empty()) reponse.push_back(convertir_rotations_possibles(l, possibles));
  }
  return reponse;
}

nlohmann::json lister_rotations_possibles(appli::Appli& appli) {
  // Held until the listing is done, as the document's lamps are passed by reference.
  const auto document = appli.donnees_courantes.verrouiller();
  const BibliothequePartagee bibliotheque = appli::bibliotheque_courante(appli);
  return lister_rotations_possibles(document->lampes, *bibliotheque);
}

std::variant<bool, std::string> tourner(appli::Appli& appli, const std::string& lampe, const std::string& rotation) {
  if (auto refus = appli::refus_lampes_gardees(appli)) return *refus;
  switch (appli.moteur_salle->verrouiller()->basculer_rotation(lampe, rotation)) {
    case moteur::Bascule::tourne: return true;
    case moteur::Bascule::arretee: return false;
    case moteur::Bascule::lampe_inconnue: return std::string(kLampeDisparue);
    // Leaves the switch for the refusal below it.
    case moteur::Bascule::rotation_impossible: break;
  }
  return std::string(kRotationImpossible);
}

}  // namespace lampes
