// The box commands as the dispatcher lists them.
#pragma once
#include <span>

#include "appli/commande.h"

namespace sortie {

std::span<const appli::Commande> commandes_sortie();

}  // namespace sortie
