// `Attente`: the release found by the last successful check and not yet taken for
// installation. Registered once, empty, by the setup routine; never saved.
#pragma once
#include <optional>

#include "commun/protege.h"
#include "maj/flux_maj.h"

namespace maj {

struct Attente {
  // Replaced whole by every successful check; taken out by an installation. Any thread,
  // held only for one swap or take.
  commun::Protege<std::optional<Publication>> publication;
};

}  // namespace maj
