// The evenings' commands: list, create, read, edit, add pieces, remove a piece, send pieces back
// to the preparation, play, next, previous and trash.
#pragma once
#include <span>

#include "appli/commande.h"

namespace soiree {

std::span<const appli::Commande> commandes_soiree();

}  // namespace soiree
