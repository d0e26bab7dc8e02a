// The engine's counter-based randomness: the SplitMix64 finaliser, a uniform real drawn
// from a 64-bit counter, and smooth value noise. The same counter always gives the same
// value, so every "random" effect is a pure function of its seed and time.
#pragma once
#include <cstdint>

namespace moteur {

// The golden-ratio increment that spaces the counters of successive steps.
inline constexpr std::uint64_t PAS_G = 0x9E3779B97F4A7C15ull;

// The SplitMix64 finaliser.
std::uint64_t melanger(std::uint64_t z);

// (melanger(z) >> 11)·2⁻⁵³: a real in [0, 1).
double uniforme(std::uint64_t z);

// Value noise: a new random value at each whole x, joined smoothly; in [0, 1).
double bruit_lisse(std::uint64_t graine, double x);

// The counter of step k (k·G + graine, wrapping).
inline std::uint64_t compteur_de_pas(std::uint64_t graine, std::int64_t k) {
  return static_cast<std::uint64_t>(k) * PAS_G + graine;
}

}  // namespace moteur
