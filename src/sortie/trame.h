// One DMX frame as the output hands it to a box: 512 channel values, channel 1 first.
#pragma once
#include <array>
#include <cstdint>

namespace sortie {

using Trame = std::array<std::uint8_t, 512>;

// The all-zero frame sent to a box being retired.
inline constexpr Trame trame_noire{};

}  // namespace sortie
