// What the engine needs of an act in play: its levels at a moment (the act reads its
// music's position itself), whether it is made of pre-computed frames, and the volume of
// its music. The show builds the concrete acts; the engine owns the one it plays.
#pragma once
#include "moteur/trame.h"

namespace moteur {

class Moteur;

class ActeEnCours {
 public:
  virtual ~ActeEnCours() = default;
  // The act's levels at engine time `t`, dimmable channels already scaled by
  // (1 − noir)·maître. Called under the engine lock, once per frame; may read and update
  // the engine's position memory and use its scene renderer.
  virtual void calculer(Moteur& moteur, double t, Niveaux& niveaux) = 0;
  // Pre-computed frames: the dark cut of colour wheels does not apply to them.
  virtual bool fait_de_trames() const = 0;
  // Gives the act's music the engine's volume (0..1), at once.
  virtual void regler_volume(float volume) = 0;
};

}  // namespace moteur
