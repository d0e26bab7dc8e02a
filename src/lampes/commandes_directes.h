// The commands that act on the live lights, in the dispatcher: applying a scene, full light,
// blackout, strobe, lamp tests, rotations, the status snapshot, the master level, gaits, raw
// tests, the identify blink, the starting ambiances and stopping the rhythm.
#pragma once
#include <span>

#include "appli/commande.h"

namespace lampes {

std::span<const appli::Commande> commandes_directes();

}  // namespace lampes
