// The full-light setting: warm white at full strength, still, centred, plain. Full light
// gives it to every lamp; the starting ambiances build on it.
#pragma once
#include "moteur/reglage.h"

namespace moteur {

moteur::Reglage reglage_plein_feu();

}  // namespace moteur
