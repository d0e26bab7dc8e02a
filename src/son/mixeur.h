// The audio output's mixing: every live sink, resampled, scaled by its volume and
// summed into the output stream's frames; the ear (`HorlogeFlux`) noted at each fill. The
// platform's output calls `remplir` from its stream's write callback; everything else may be
// called from any thread.
#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "son/horloge_flux.h"
#include "son/ou_echec.h"
#include "son/puits_musique.h"

namespace son {

class Mixeur {
 public:
  Mixeur() = default;
  Mixeur(const Mixeur&) = delete;
  Mixeur& operator=(const Mixeur&) = delete;

  // ---- Any thread ----
  // A new sink (not paused, volume 1, position 0) mixed from the next fill on; fails with
  // "sortie son (la sortie son est fermée)" once the output is closed.
  OuEchec<std::shared_ptr<PuitsMusique>> creer_puits();
  // The output is closed: no more sinks; pending jump orders are answered with a failure.
  void fermer();
  std::shared_ptr<const HorlogeFlux> horloge() const { return horloge_; }

  // ---- Mixing thread only ----
  // Fills `images` frames of `sortie` (interleaved, `format`), whose first frame will be heard
  // `latence` seconds from now (0 when the stream cannot tell yet).
  void remplir(float* sortie, std::size_t images, const FormatFlux& format, double latence);
  // The stream stopped (failed or closed): no sound flows until the next fill.
  void flux_arrete();

 private:
  const std::shared_ptr<HorlogeFlux> horloge_ = std::make_shared<HorlogeFlux>();
  std::mutex verrou_;                                // leaf
  std::vector<std::weak_ptr<PuitsMusique>> puits_;  // under verrou_
  bool ferme_ = false;                               // under verrou_
  std::vector<std::shared_ptr<PuitsMusique>> vivants_;  // mixing thread: this fill's sinks
  double ecrit_ = 0;                                 // mixing thread: stream time written
};

}  // namespace son
