// The update commands: `maj_verifier` (look for a release) and `maj_installer` (install the
// release found), both asynchronous, neither taking an argument.
#pragma once

#include <span>

#include "appli/commande.h"

namespace maj {

inline constexpr const char* kServeurMuet =
    "Le serveur des mises à jour ne répond pas : vérifiez la connexion à Internet et réessayez.";
inline constexpr const char* kLampesJouent =
    "Les lampes jouent : arrêtez l’acte, la soirée ou le rythme, puis installez la mise à jour.";
inline constexpr const char* kPlusProposee = "Cette mise à jour n’est plus proposée : vérifiez de nouveau.";
inline constexpr const char* kTelechargementRate =
    "La mise à jour n’a pas pu se télécharger. Vérifiez la connexion à Internet et réessayez.";

std::span<const appli::Commande> commandes_maj();

}  // namespace maj
