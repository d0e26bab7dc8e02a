// Cleaning a list of cue marks.
#include "spectacle/repere.h"

#include <algorithm>
#include <cmath>

#include "commun/reels.h"

namespace spectacle {

void normaliser_reperes(std::vector<Repere>& reperes) {
  // Done first, since std::clamp would let a NaN fade through.
  std::erase_if(reperes, [](const Repere& r) { return !std::isfinite(r.t) || !std::isfinite(r.fondu); });
  for (Repere& r : reperes) {
    if (r.t < 0) r.t = 0;
    r.fondu = std::clamp(r.fondu, 0.0, 30.0);
  }
  // Sorted after negative times are raised: marks at -1 and -2 both become 0 and keep their list
  // order.
  std::stable_sort(reperes.begin(), reperes.end(),
                   [](const Repere& a, const Repere& b) { return commun::avant_ordre_total(a.t, b.t); });
}

}  // namespace spectacle
