// A wake-up shared by threads without a lock: a counter that a waker raises and a sleeper
// waits on (Linux futex), so a real-time thread never waits for a lock held by a thread of
// the ordinary class, and never spins. The sleeper reads `valeur`, checks its work, then
// `attendre`s with the value it read: a wake-up raised in between is never missed.
#pragma once
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace commun {

class Reveil {
 public:
  std::uint32_t valeur() const { return compte_.load(std::memory_order_acquire); }

  // Wakes every sleeper. Any thread, callbacks included; never blocks.
  void signaler() {
    compte_.fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&compte_), FUTEX_WAKE_PRIVATE, 0x7fffffff, nullptr, nullptr, 0);
  }

  // Sleeps while the counter is still `vu`, at most `delai`.
  void attendre(std::uint32_t vu, std::chrono::nanoseconds delai) const {
    const auto ns = delai.count();
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(const_cast<std::atomic<std::uint32_t>*>(&compte_)),
            FUTEX_WAIT_PRIVATE, vu, &ts, nullptr, 0);
  }

 private:
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  std::atomic<std::uint32_t> compte_{0};
};

}  // namespace commun
