// The motor settings that running rotations attach to a lamp's settings for one frame:
// a turning pan, a turning tilt and one turning motor per arm. Engine-only: never read
// from or written to a file.
#pragma once
#include <cstddef>
#include <optional>
#include <vector>

namespace moteur {

// A motor swinging back and forth: speed on the 1..10 scale (0 or less: still),
// amplitude 0..1, reversed direction.
struct MoteurTournant {
  float vitesse = 0;
  float ampleur = 0;
  bool sens = false;
  bool operator==(const MoteurTournant&) const = default;
};

struct Motorisation {
  std::optional<MoteurTournant> pan;
  std::optional<MoteurTournant> tilt;
  std::vector<std::optional<MoteurTournant>> bras;  // position k drives arm k + 1

  bool vide() const { return !pan && !tilt && bras.empty(); }
  // Back to no motor, keeping the arm list's storage.
  void vider() {
    pan.reset();
    tilt.reset();
    bras.clear();
  }
};

}  // namespace moteur
