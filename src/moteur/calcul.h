// Small numeric helpers shared by the engine's computations: smoothstep, clamps, the speed
// scale, saturating conversions of reals to integers and the rounding of a level to a byte.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace moteur {

inline constexpr double PI = 3.14159265358979323846;
inline constexpr double DEUX_PI = 2.0 * PI;

// u²·(3 − 2u).
inline double smoothstep(double u) { return u * u * (3.0 - 2.0 * u); }

// x clamped to [a, b]; a value that is not a number stays so (callers decide).
inline double borner(double x, double a, double b) { return x < a ? a : (x > b ? b : x); }
inline double borner01(double x) { return borner(x, 0.0, 1.0); }

// A speed setting 1..10 (a 32-bit real, widened) turned into 0..1.
inline double echelle_vitesse(float v) { return borner01((static_cast<double>(v) - 1.0) / 9.0); }

// x minus its integer part.
inline double partie_fractionnaire(double x) { return x - std::trunc(x); }

// Real to signed 64-bit: saturating, not a number gives 0.
inline std::int64_t vers_i64(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

// A level rounded (halves away from zero) and clamped to a byte; not a number gives 0.
inline std::uint8_t octet_de_niveau(double niveau) {
  if (std::isnan(niveau)) return 0;
  const double r = std::round(niveau);
  if (r <= 0.0) return 0;
  if (r >= 255.0) return 255;
  return static_cast<std::uint8_t>(r);
}

// A level truncated to a byte after capping at 255 (the white mixing of the read-back).
inline std::uint8_t octet_tronque(double niveau) {
  if (std::isnan(niveau) || niveau <= 0.0) return 0;
  if (niveau >= 255.0) return 255;
  return static_cast<std::uint8_t>(niveau);
}

}  // namespace moteur
