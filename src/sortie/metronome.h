// The output thread's sense of time: the monotonic clock it reads and the sleep that paces its
// cycles on a fixed schedule. Injected, so the tests step through cycles instead of sleeping.
#pragma once
#include <chrono>
#include <memory>

#include "sortie/pilote.h"

namespace sortie {

class Metronome {
 public:
  virtual ~Metronome() = default;
  // The monotonic clock.
  virtual Instant maintenant() = 0;
  // Sleeps until the clock reaches `echeance`; returns at once when it already has.
  virtual void attendre_jusqua(Instant echeance) = 0;
  // Called once on the output thread, before its first cycle.
  virtual void regler_fil() = 0;
};

// The deadline of the next cycle: the previous deadline plus one period, so that a late
// wake-up is made up by the following sleep and the mean period stays the period. When the
// clock is already more than one period past that deadline (a long stall), the schedule starts
// again from `maintenant` rather than sending a burst of frames to catch up.
Instant prochaine_echeance(Instant precedente, Instant maintenant, std::chrono::nanoseconds periode);

// The system's: CLOCK_MONOTONIC, absolute sleeps with clock_nanosleep, the thread's timer slack
// at its minimum so the kernel does not postpone the wake-up to group timers, and a short time
// slice so a busy machine lets the thread run as soon as it wakes.
std::shared_ptr<Metronome> metronome_systeme();

}  // namespace sortie
