// A cue mark of an act for the whole room (`Repere`), and the cleaning every list of cue
// marks passes through before it is kept, played or written.
#pragma once
#include <string>
#include <vector>

#include "moteur/reglage.h"

namespace spectacle {

struct Repere {
  double t = 0;            // seconds of music
  std::string nom;
  moteur::Scene scene;     // a lamp absent from it is dark from this mark on
  double fondu = 0;        // the fade into this light, seconds
  bool operator==(const Repere&) const = default;
};

// In place: drops the marks whose `t` or `fondu` is not finite, raises a negative `t` to 0,
// brings `fondu` within 0..30, and sorts by `t` (IEEE total order, stable). Nothing else.
void normaliser_reperes(std::vector<Repere>& reperes);

}  // namespace spectacle
