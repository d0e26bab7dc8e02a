// The output thread's clock and sleep on Linux: CLOCK_MONOTONIC (the clock of steady_clock),
// clock_nanosleep to an absolute deadline, and a timer slack of 1 ns for the thread.
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

#include "sortie/metronome.h"

namespace sortie {
namespace {

timespec en_timespec(Instant t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

class MetronomeLinux final : public Metronome {
 public:
  Instant maintenant() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Instant(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
  }

  void attendre_jusqua(Instant echeance) override {
    const timespec ts = en_timespec(echeance);
    // A signal cuts the sleep short: sleep again to the same deadline.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
  }

  // The default slack (50 µs) lets the kernel wake the thread late to group it with other
  // timers; 1 ns asks for the deadline itself. Per thread: called on the output thread.
  void regler_fil() override { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }
};

}  // namespace

std::shared_ptr<Metronome> metronome_systeme() { return std::make_shared<MetronomeLinux>(); }

}  // namespace sortie
