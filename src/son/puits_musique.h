// A music sink: one sample source played on the audio output, with a pause flag,
// a volume, a position that follows what has been heard, and jump orders that the mixing
// thread carries out while it pulls sound. Shared by its holders (the act or rehearsal that
// opened it, the engine's act in play, jump threads); the output keeps only a weak reference
// and the music goes silent when the last holder drops it.
//
// Who touches what:
//   pause, count of queued sources: atomic, any thread; a change of pause, a jump order and
//   the drop of a playing sink tell the mixing thread (`ChangementsMixage`), which makes the
//   sound already queued follow. The mixer reads the pause it adopted at its last look.
//   All locks are leaves with priority inheritance (the mixing and output threads wait for them).
//   volume: verrou_volume_ (leaf), any thread.
//   position map: verrou_position_ (leaf), any thread; written by the mixing thread.
//   jump order: verrou_saut_ (leaf), any thread.
//   source and resampler: verrou_source_, the mixing thread (and the opening, before any
//   mixing). It is held across decoding and seeking: no other method takes it, so
//   `lire_position` and `regler_volume` (under the engine lock) never wait on a decode.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commun/verrou_pi.h"
#include "son/changements_mixage.h"
#include "son/horloge_flux.h"
#include "son/sortie_musique.h"
#include "son/source_echantillons.h"

struct SwrContext;

namespace son {

// The output stream's format: interleaved 32-bit floats.
struct FormatFlux {
  std::uint32_t frequence = 48000;
  std::uint16_t canaux = 2;
};

class PuitsMusique final : public SortieMusique {
 public:
  explicit PuitsMusique(std::shared_ptr<const HorlogeFlux> horloge,
                        std::shared_ptr<ChangementsMixage> changements = nullptr, std::uint64_t numero = 0);
  ~PuitsMusique() override;
  PuitsMusique(const PuitsMusique&) = delete;
  PuitsMusique& operator=(const PuitsMusique&) = delete;

  // ---- Any thread ----
  void mettre_en_pause(bool pause) {
    if (pause_.exchange(pause) != pause) signaler();
  }
  bool en_pause() const { return pause_.load(); }
  float volume() const;
  void poser_volume(float volume);
  // Sources still queued: 1 while the music has sound left, 0 once it has played out, that
  // is once its last sound has been heard (not when its decoding ended: the server still
  // holds what was mixed ahead).
  std::size_t sources_en_file() const;
  double lire_position() override;
  void regler_volume(float volume) override;

  // Queues the source (the program puts exactly one in each sink).
  void ajouter_source(std::unique_ptr<SourceEchantillons> source);

  // Gives the sink a jump order to `cible`, replacing a pending one (which is answered with
  // success). The answer: nothing for success, or the failure text. A sink without a source
  // left answers success at once (the order stays, never carried out). Otherwise the mixing
  // thread answers when it has carried the order out, whenever sound flows again.
  std::future<std::optional<std::string>> ordonner_saut(Duree cible);
  // The output is closed: a pending order is answered with `texte` (no one will carry it out).
  void abandonner_saut(const std::string& texte);

  // ---- Mixing thread only ----
  std::uint64_t numero() const { return numero_; }
  // Takes the pause flag as it is now; the mix follows it from the next `mixer` on.
  void adopter_pause() { pause_vue_ = pause_.load(); }
  // Adopted as playing, with sound left.
  bool joue_vu() const { return !pause_vue_ && a_source(); }
  bool a_source() const { return sources_en_file() > 0; }
  bool saut_en_attente();
  // The stream's queue was flushed from stream time `h` on (what is heard at this moment):
  // the source goes back to the place heard at `h`, and the map forgets what came after. A
  // music whose decoding ended but whose end was not heard yet goes back too: its last
  // sound is mixed again.
  void rembobiner(double h);
  // Carries out a pending jump, then adds this sink's sound (resampled to the stream's format,
  // scaled by its volume) to `images` frames of `sortie`, which start at stream time
  // `debut_flux` (seconds).
  void mixer(float* sortie, std::size_t images, const FormatFlux& format, double debut_flux);

 private:
  struct Ordre {
    Duree cible;
    std::promise<std::optional<std::string>> reponse;
  };
  // One fill: stream times [flux_debut, flux_fin) played source times [source_debut, source_fin].
  struct Troncon {
    double flux_debut, flux_fin, source_debut, source_fin;
  };

  void signaler() {
    if (changements_) changements_->signaler();
  }
  double position_entendue(double h) const;  // under verrou_position_

  // Mixing thread, under verrou_source_.
  void executer_saut(double debut_flux);
  std::size_t produire(std::size_t images, const FormatFlux& format);
  void noter_fin(double flux_fin);          // the decoding ended: its sound ends at `flux_fin`
  void lacher_source_si_entendue();          // the end was heard: the music has played out
  void fin_de_source();
  double temps_source() const;  // seconds of the source heard by the resampler's output
  void noter_troncon(double flux_debut, double flux_fin, double source_debut, double source_fin);

  const std::shared_ptr<const HorlogeFlux> horloge_;
  const std::shared_ptr<ChangementsMixage> changements_;
  const std::uint64_t numero_;
  std::atomic<bool> pause_{false};
  bool pause_vue_ = false;  // mixing thread
  std::atomic<std::size_t> en_file_{0};

  mutable commun::VerrouPI verrou_volume_;
  float volume_ = 1.0f;  // under verrou_volume_

  mutable commun::VerrouPI verrou_position_;
  double position_base_ = 0;     // under verrou_position_: the target of the last jump (0 at first)
  double flux_base_ = -1;        // under verrou_position_: stream time from which the map holds
  std::deque<Troncon> troncons_;  // under verrou_position_: the last fills, in stream order
  double fin_flux_ = -1;          // under verrou_position_: stream time where its sound ends (-1: not known)

  commun::VerrouPI verrou_saut_;
  std::optional<Ordre> ordre_;  // under verrou_saut_

  commun::VerrouPI verrou_source_;
  std::unique_ptr<SourceEchantillons> source_;  // under verrou_source_; kept until its end is heard
  bool decodage_fini_ = false;                  // under verrou_source_: the source gave its last sample
  SwrContext* swr_ = nullptr;                   // under verrou_source_: rate conversion, when rates differ
  std::uint32_t swr_entree_ = 0, swr_sortie_ = 0;
  std::uint16_t swr_canaux_ = 0;
  double base_source_ = 0;    // under verrou_source_: source time at the last jump
  double fourni_ = 0;         // under verrou_source_: seconds of source fed since then
  std::vector<float> entree_; // under verrou_source_: source frames in the stream's channels
  std::vector<float> sortie_; // under verrou_source_: this sink's sound for one fill
};

}  // namespace son
