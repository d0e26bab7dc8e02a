// The ear of the audio output: how much of the output stream has been written and how much
// heard, in seconds of stream time (a count that only grows, across reopened streams). The
// mixing thread notes it at each fill; the sinks read it to tell what has been heard of them.
// Leaf lock: held only to copy or set these few numbers.
#pragma once
#include <algorithm>
#include <chrono>
#include <mutex>

namespace son {

class HorlogeFlux {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  // Mixing thread: at the start of a fill, the stream time written so far and the latency
  // (the time until the next written frame is heard), measured at `maintenant`.
  void noter(double ecrit, double latence, Instant maintenant) {
    std::lock_guard v(verrou_);
    ecrit_ = ecrit;
    entendu_ = std::max(entendu_, ecrit - std::max(0.0, latence));
    quand_ = maintenant;
    coule_ = true;
  }
  // Mixing thread: stream time written after a fill.
  void avancer(double ecrit) {
    std::lock_guard v(verrou_);
    ecrit_ = ecrit;
  }
  // The stream stopped (failed, or closed): what was written counts as heard, no more flows.
  void arreter() {
    std::lock_guard v(verrou_);
    entendu_ = ecrit_;
    coule_ = false;
  }
  // Any thread: the stream time heard at `maintenant` (never past what was written).
  double entendu(Instant maintenant) const {
    std::lock_guard v(verrou_);
    if (!coule_) return entendu_;
    const double depuis = std::chrono::duration<double>(maintenant - quand_).count();
    return std::min(ecrit_, entendu_ + std::max(0.0, depuis));
  }

 private:
  mutable std::mutex verrou_;
  double ecrit_ = 0;    // under verrou_
  double entendu_ = 0;  // under verrou_: heard at quand_
  Instant quand_{};     // under verrou_
  bool coule_ = false;  // under verrou_: the stream plays
};

}  // namespace son
