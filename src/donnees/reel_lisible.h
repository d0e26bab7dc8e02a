// A 32-bit real as the document writes it where the reader demands a number: a value that is
// not finite would be written null and make the document unreadable, so it is written as the
// nearest finite value instead (NaN as 0).
#pragma once
#include <cmath>
#include <limits>

namespace donnees {

inline float reel_lisible(float r) {
  if (std::isnan(r)) return 0.0f;
  if (std::isinf(r)) return r > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
  return r;
}

}  // namespace donnees
