// The lamp commands in the dispatcher: the lamp types and the live lights.
#pragma once
#include <span>

#include "appli/commande.h"

namespace lampes {

std::span<const appli::Commande> commandes_lampes();

}  // namespace lampes
