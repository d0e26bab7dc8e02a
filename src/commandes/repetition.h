// The rehearsal's commands as the dispatcher lists them: open, state, play or pause, jump,
// volume and close.
#pragma once
#include <span>

#include "appli/commande.h"

namespace repetition {

std::span<const appli::Commande> commandes_repetition();

}  // namespace repetition
