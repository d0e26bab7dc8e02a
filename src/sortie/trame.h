// One DMX frame as the output hands it to a box: the engine's frame, 512 channel values,
// channel 1 first.
#pragma once
#include "moteur/trame.h"

namespace sortie {

using Trame = moteur::Trame;

// The all-zero frame sent to a box being retired.
inline constexpr Trame trame_noire{};

}  // namespace sortie
