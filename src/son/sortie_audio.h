// The platform's audio output facility, as the core sees it (the Linux class is in
// src/plateforme/, on libpulse). `SystemeAudio` opens the one output; `SortieAudio` is the
// open output's handle, through which any thread creates music sinks.
#pragma once
#include <chrono>
#include <memory>

#include "son/mixeur.h"
#include "son/ou_echec.h"
#include "son/puits_musique.h"

namespace son {

class SortieAudio {
 public:
  virtual ~SortieAudio() = default;
  // A new sink on this output (not paused, volume 1, position 0); fails with
  // "sortie son (<description>)" once the output is closed. Any thread.
  virtual OuEchec<std::shared_ptr<PuitsMusique>> creer_puits() = 0;
  // Closes the output: sound stops, sinks can no longer be created. The thread "sortie-son".
  virtual void fermer() = 0;
};

class SystemeAudio {
 public:
  virtual ~SystemeAudio() = default;
  // Opens the output on the default device at its rate and channels, else on each other
  // device in turn; waits at most `delai`. Fails with the facility's description (the caller
  // wraps it in "pas de sortie son (…)"). Blocks: the thread "sortie-son".
  virtual OuEchec<std::shared_ptr<SortieAudio>> ouvrir_sortie(std::chrono::milliseconds delai) = 0;
};

}  // namespace son
