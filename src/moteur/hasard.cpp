// SplitMix64 finaliser, uniform reals and value noise.
#include "moteur/hasard.h"

#include <cmath>

#include "moteur/calcul.h"

namespace moteur {

// Mixes a counter's bits into a repeatable random number, from which the uniform reals and the
// smooth noise are built.
std::uint64_t melanger(std::uint64_t z) {
  z ^= z >> 30;
  z *= 0xBF58476D1CE4E5B9ull;
  z ^= z >> 27;
  z *= 0x94D049BB133111EBull;
  z ^= z >> 31;
  return z;
}

double uniforme(std::uint64_t z) {
  return static_cast<double>(melanger(z) >> 11) * 0x1.0p-53;
}

double bruit_lisse(std::uint64_t graine, double x) {
  const double plancher = std::floor(x);
  const std::int64_t k = vers_i64(plancher);
  const double f = x - plancher;
  const double a = uniforme(compteur_de_pas(graine, k));
  // This is the counter of step k + 1, formed in unsigned arithmetic so that the largest k wraps
  // instead of overflowing.
  const double b = uniforme(static_cast<std::uint64_t>(k) * PAS_G + PAS_G + graine);
  return a + (b - a) * smoothstep(f);
}

}  // namespace moteur
