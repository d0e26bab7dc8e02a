// The ear of the audio output: how much of the output stream has been written and how much
// heard, in seconds of stream time (a count that only grows, across reopened streams). The
// mixing thread notes it at each fill; the sinks read it to tell what has been heard of them.
// Leaf lock: held only to copy or set these few numbers.
#pragma once
#include <algorithm>
#include <chrono>
#include <mutex>

#include "commun/verrou_pi.h"

namespace son {

class HorlogeFlux {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  // Output's write callback: before a write, the stream time written so far and the latency
  // (the time until the next written frame is heard) as the server told it, which held at
  // `maintenant` (the moment the server told it, not the moment of the call).
  void noter(double ecrit, double latence, Instant maintenant) {
    std::lock_guard v(verrou_);
    // What the server says, even behind what was already told (a latency that grew, the
    // server late to start after a flush or a resumption): the readers are then held where
    // they were until the sound catches up (`dit_`), never sent back.
    entendu_ = ecrit - std::max(0.0, latence);
    ecrit_ = ecrit;
    quand_ = maintenant;
    coule_ = true;
  }
  // Output's write callback: stream time written after a write.
  void avancer(double ecrit) {
    std::lock_guard v(verrou_);
    ecrit_ = ecrit;
  }
  // Mixing thread, before the stream's queue is flushed: what is heard stops where it is at
  // `maintenant`, or where a reader already saw it (a reader may have read a later moment
  // while the flush was being decided); answers that place.
  double figer(Instant maintenant) {
    std::lock_guard v(verrou_);
    entendu_ = std::max(dit_, entendu_a(maintenant));
    dit_ = entendu_;
    quand_ = maintenant;
    coule_ = false;
    return entendu_;
  }
  // Mixing thread, the stream's queue flushed: the stream time line goes on from `entendu`
  // (what was heard at `maintenant`), nothing written past it; frozen until the next `noter`
  // (the server tells the new latency once sound flows again).
  void reprendre_a(double entendu, Instant maintenant) {
    std::lock_guard v(verrou_);
    entendu_ = std::max(entendu_, entendu);
    ecrit_ = entendu_;
    quand_ = maintenant;
    coule_ = false;
  }
  // The stream corked (paused): what is heard stays where it is at `maintenant`, or where a
  // reader already saw it.
  void suspendre(Instant maintenant) { figer(maintenant); }
  // The stream uncorked: it plays on from where it stopped, at `maintenant`.
  void relancer(Instant maintenant) {
    std::lock_guard v(verrou_);
    quand_ = maintenant;
    coule_ = true;
  }
  // The stream stopped (failed, or closed): what was written counts as heard, no more flows.
  void arreter() {
    std::lock_guard v(verrou_);
    entendu_ = ecrit_;
    coule_ = false;
  }
  // Any thread: the stream time heard at `maintenant` (never past what was written).
  // What it answers never goes back, whatever the order in which readers and the mixing
  // thread take the lock.
  double entendu(Instant maintenant) const {
    std::lock_guard v(verrou_);
    dit_ = std::max(dit_, entendu_a(maintenant));
    return dit_;
  }

 private:
  double entendu_a(Instant maintenant) const {  // under verrou_
    if (!coule_) return entendu_;
    const double depuis = std::chrono::duration<double>(maintenant - quand_).count();
    return std::max(entendu_, std::min(ecrit_, entendu_ + std::max(0.0, depuis)));
  }

  mutable commun::VerrouPI verrou_;
  double ecrit_ = 0;    // under verrou_
  double entendu_ = 0;  // under verrou_: heard at quand_
  Instant quand_{};     // under verrou_
  mutable double dit_ = 0;  // under verrou_: the most that was answered (or set)
  bool coule_ = false;  // under verrou_: the stream plays
};

}  // namespace son
