// The audio output's mixing: every live sink, resampled, scaled by its volume and
// summed into the output stream's frames. The platform's output runs it on a mixing thread of
// its own, ahead of the sound server, into a ring (`mixer_bloc`); it looks at the sinks when
// `changements` moves (`etat_puits`, `adopter_pauses`, `rembobiner`). `remplir` does a whole
// fill at once (adopting the pauses and noting the ear), for outputs driven by hand.
// Everything else may be called from any thread.
#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "commun/verrou_pi.h"
#include "son/changements_mixage.h"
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
  std::shared_ptr<HorlogeFlux> horloge() const { return horloge_; }
  ChangementsMixage& changements() const { return *changements_; }

  // ---- Mixing thread only ----
  // Fills `images` frames of `sortie` (interleaved, `format`), whose first frame will be heard
  // `latence` seconds from now (0 when the stream cannot tell yet).
  void remplir(float* sortie, std::size_t images, const FormatFlux& format, double latence);
  // Mixes `images` frames at the stream time written so far, and moves that time on.
  void mixer_bloc(float* sortie, std::size_t images, const FormatFlux& format);
  // The stream time written so far (seconds).
  double ecrit() const { return ecrit_; }
  // The live sinks with sound left, told apart by the pause they adopted; those that have
  // played out (their end heard); and whether one of them has a jump order waiting.
  struct EtatPuits {
    std::vector<std::uint64_t> joueurs, en_pause, finis;
    bool saut = false;
  };
  EtatPuits etat_puits();
  void adopter_pauses();
  // The stream's queue was flushed: writing goes on from stream time `h`, every sink back
  // at the place heard at `h`.
  void rembobiner(double h);
  // The stream stopped (failed or closed): no sound flows until the next fill.
  void flux_arrete();

 private:
  void prendre_vivants();  // into vivants_

  const std::shared_ptr<HorlogeFlux> horloge_ = std::make_shared<HorlogeFlux>();
  const std::shared_ptr<ChangementsMixage> changements_ = std::make_shared<ChangementsMixage>();
  commun::VerrouPI verrou_;                          // leaf
  std::uint64_t numeros_ = 0;                        // under verrou_
  std::vector<std::weak_ptr<PuitsMusique>> puits_;  // under verrou_
  bool ferme_ = false;                               // under verrou_
  std::vector<std::shared_ptr<PuitsMusique>> vivants_;  // mixing thread: this fill's sinks
  double ecrit_ = 0;                                 // mixing thread: stream time written
};

}  // namespace son
