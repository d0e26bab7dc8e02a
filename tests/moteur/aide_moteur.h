// Fixtures of the engine tests: a clock the test moves by hand and an engine on the
// built-in lamp types.
#pragma once
#include <memory>
#include <vector>

#include "aide_fiches.h"
#include "moteur/moteur.h"

namespace essai {

// A monotonic clock that only moves when the test says so.
struct Pendule {
  std::shared_ptr<double> secondes = std::make_shared<double>(100.0);
  moteur::Horloge horloge() const {
    return [s = secondes] { return *s; };
  }
  // Sets the engine time (seconds since creation, the engine having been built at 100 s).
  void aller_a(double t) const { *secondes = 100.0 + t; }
};

using Octets = std::vector<std::uint8_t>;

// The bytes of `n` channels from DMX channel `premier` (counted from 1).
Octets canaux(const moteur::Trame& b, std::size_t premier, std::size_t n);

// An engine on these lamps with that scene, master 1, built at time 0 of the pendulum.
moteur::Moteur moteur_de(const std::vector<lampes::LampeLue>& lampes, moteur::Scene scene, const Pendule& p);

// Clears the blackout and computes frames every 0.1 s up to `t`, so that the blackout
// level has reached 0; the pendulum is left at `t`.
void allumer(moteur::Moteur& m, const Pendule& p, double t = 1.0);

}  // namespace essai
