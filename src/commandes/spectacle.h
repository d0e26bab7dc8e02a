// The show's commands as the dispatcher lists them: the act list, creation and trash; changing
// and trying an act; opening, playing, jumping, stopping, following and live cue marks.
#pragma once
#include <span>

#include "appli/commande.h"

namespace spectacle {

std::span<const appli::Commande> commandes_spectacle();

}  // namespace spectacle
