// The document's commands in the dispatcher: `donnees`, `enregistrer`, `sauvegardes`,
// `restaurer`.
#pragma once
#include <span>

#include "appli/commande.h"

namespace donnees {

std::span<const appli::Commande> commandes_donnees();

}  // namespace donnees
