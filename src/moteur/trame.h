// A DMX frame as it leaves the engine (512 bytes, channel 1 first) and the working levels
// the engine computes it from (512 reals on the 0..255 scale, rounded once at the end).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace moteur {

inline constexpr std::size_t NOMBRE_CANAUX = 512;

// One whole frame; index = DMX channel − 1.
using Trame = std::array<std::uint8_t, NOMBRE_CANAUX>;

// Unrounded channel levels (0..255 scale) of one frame.
using Niveaux = std::array<double, NOMBRE_CANAUX>;

// One flag per channel.
using Masque = std::array<bool, NOMBRE_CANAUX>;

// The all-zero frame: what a failed or stopped engine sends.
inline constexpr Trame trame_noire() { return Trame{}; }

}  // namespace moteur
