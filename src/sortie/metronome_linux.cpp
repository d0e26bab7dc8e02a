// The output thread's clock and sleep on Linux: CLOCK_MONOTONIC (the clock of steady_clock),
// clock_nanosleep to an absolute deadline, a timer slack of 1 ns and a short time slice for
// the thread.
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "sortie/metronome.h"
#include "sortie/ordonnancement_linux.h"

namespace sortie {
namespace {

// The shortest slice the kernel grants a thread of the ordinary class.
constexpr std::uint64_t tranche_courte_ns = 100'000;

// A thread that asks for a short slice waits less when it wakes while the other threads of the
// machine keep every processor busy (the page drawing, say): the kernel lets it run first, for
// that short time, which is all a cycle needs. The class and the niceness stay as they are (no
// privilege is needed); a kernel that knows nothing of custom slices ignores the request, and
// a refusal leaves the thread as it was.
void demander_tranche_courte() {
  std::optional<AttributsOrdonnancement> a = attributs_du_fil();
  if (!a || (a->politique != SCHED_OTHER && a->politique != SCHED_BATCH)) return;
  a->drapeaux = 0;
  a->duree = tranche_courte_ns;
  (void)poser_attributs_du_fil(*a);
}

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
  void regler_fil() override {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    demander_tranche_courte();
  }
};

}  // namespace

std::shared_ptr<Metronome> metronome_systeme() { return std::make_shared<MetronomeLinux>(); }

}  // namespace sortie
