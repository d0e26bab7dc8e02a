// RealtimeKit, the desktop's broker of real-time scheduling, on D-Bus (GIO's GDBus): the
// service "org.freedesktop.RealtimeKit1" on the system bus, or on the bus at a given address
// (the tests' private bus).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "son/ou_echec.h"

namespace plateforme {

class RealtimeKit {
 public:
  virtual ~RealtimeKit() = default;
  // The highest priority it grants (property MaxRealtimePriority).
  virtual son::OuEchec<std::int32_t> priorite_max() = 0;
  // The CPU time a real-time thread may use without sleeping, in µs (RTTimeUSecMax): the
  // process's RLIMIT_RTTIME must not exceed it.
  virtual son::OuEchec<std::int64_t> duree_max_us() = 0;
  // MakeThreadRealtime: thread `tid` of this process at `priorite` (SCHED_RR); the
  // failure's text when refused.
  virtual std::optional<std::string> rendre_temps_reel(std::uint64_t tid, std::uint32_t priorite) = 0;
};

// On the system bus, or on the bus at `adresse` when given.
std::unique_ptr<RealtimeKit> realtimekit_dbus(std::optional<std::string> adresse);

}  // namespace plateforme
