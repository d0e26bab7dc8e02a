// Real-time scheduling for the threads that keep time (the output thread "boitier-dmx", the
// mixing thread "mixage-son", the listening thread "ecoute-son"), asked the way the desktop's
// sound servers ask: SCHED_RR at a modest priority set directly when the process may
// (RLIMIT_RTPRIO, CAP_SYS_NICE), else granted by RealtimeKit (with RLIMIT_RTTIME set within its
// limit, as it requires), else the thread stays as it is. One line on the error output says
// which. Nothing fails when none is granted.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "plateforme/realtimekit.h"

namespace plateforme {

// The address of a private bus on which the tests run a RealtimeKit of their own; when set,
// the direct way is not tried (the tests run as root, where it always succeeds).
inline constexpr const char* variable_bus_essai = "ORVANEL_ESSAI_BUS_TEMPS_REEL";

// Set to 1 by the benchmark for its run without any request.
inline constexpr const char* variable_banc_sans = "ORVANEL_BANC_SANS_TEMPS_REEL";

enum class AccordTempsReel { Direct, RealtimeKit, Aucun };

struct ReglageTempsReel {
  bool direct = true;                   // try the direct way first
  std::uint32_t priorite = 5;           // SCHED_RR priority asked for
  std::shared_ptr<RealtimeKit> kit;     // nothing: no RealtimeKit
  std::function<void(const std::string&)> ecrire = {};  // the line; the error output when empty
};

// The calling thread, named `nom` in the line.
AccordTempsReel demander_temps_reel(const ReglageTempsReel& reglage, const char* nom);

// The program's: direct, then RealtimeKit on the system bus (or on the tests' bus).
std::function<void(const char*)> temps_reel_systeme();

}  // namespace plateforme
