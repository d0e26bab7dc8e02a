// Small real-number rules shared by the computations: the IEEE 754 total order (−0.0 before
// +0.0), rounding to the thousandth, and checked conversions of a real to a count or index.
#pragma once
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace commun {

// Keys that compare, as signed integers, in the IEEE 754 total order of the reals.
inline std::int64_t cle_ordre_total(double d) {
  const auto bits = std::bit_cast<std::int64_t>(d);
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}
inline std::int32_t cle_ordre_total(float f) {
  const auto bits = std::bit_cast<std::int32_t>(f);
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}
template <class R>
bool avant_ordre_total(R a, R b) {
  return cle_ordre_total(a) < cle_ordre_total(b);
}

// The value with a zero of either sign made +0: a level written "-0.0" would read as a
// negative one.
template <class R>
R sans_zero_negatif(R x) {
  return x == R{0} ? R{0} : x;
}

// round(x × 1000) / 1000, halves away from zero.
inline double arrondi_millieme(double x) { return std::round(x * 1000.0) / 1000.0; }

// A real as an index bounded to [0, borne]: below 0 or NaN gives 0, above `borne` gives
// `borne`. The real is compared before it is converted, so no value overflows.
inline std::size_t indice_borne(double x, std::size_t borne) {
  if (!(x > 0)) return 0;
  if (x >= static_cast<double>(borne)) return borne;
  return static_cast<std::size_t>(x);
}

}  // namespace commun
