// The lamp-type and lamp commands in the dispatcher: `bibliotheque`, `verifier_fiche`,
// `adresse_libre`.
#pragma once
#include <span>

#include "appli/commande.h"

namespace lampes {

std::span<const appli::Commande> commandes_lampes();

}  // namespace lampes
