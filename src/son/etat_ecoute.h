// The listening status that the listening thread publishes and the status snapshot copies:
// what is heard, on which device, how loud, and for how long nothing was heard.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "commun/protege.h"
#include "commun/verrou_pi.h"

namespace son {

struct EtatEcoute {
  std::string entree;    // "sortie" for the sound the PC plays, "micro" for a microphone
  std::string appareil;  // the device's name
  float niveau = 0;
  bool entendu = false;
  float silence = 0;
  bool operator==(const EtatEcoute&) const = default;
};

// Shared by the listening thread (which replaces or empties it) and the status snapshot
// (which copies it); a leaf lock, held only for the copy or the replacement, with priority
// inheritance (the listening thread may run at real-time priority).
using EtatEcoutePartage = commun::Protege<std::optional<EtatEcoute>, commun::VerrouPI>;
using EtatPublie = std::shared_ptr<EtatEcoutePartage>;

}  // namespace son
