// What tells the audio output's mixing thread that a sink changed in a way the sound already
// queued must follow at once: a pause or a resumption, a jump order, a playing sink dropped.
// Raised by any thread without a lock; the mixing thread compares `compte` with what it saw.
#pragma once
#include <atomic>
#include <cstdint>

#include "commun/reveil.h"

namespace son {

struct ChangementsMixage {
  std::atomic<std::uint64_t> compte{0};
  // Wakes the mixing thread: for a change, and when the write callback took frames.
  commun::Reveil reveil;

  void signaler() {
    compte.fetch_add(1, std::memory_order_release);
    reveil.signaler();
  }
};

}  // namespace son
