// The fixed schedule of the output cycles.
#include "sortie/metronome.h"

namespace sortie {

Instant prochaine_echeance(Instant precedente, Instant maintenant, std::chrono::nanoseconds periode) {
  const Instant suivante = precedente + periode;
  if (maintenant - suivante > periode) return maintenant;
  return suivante;
}

}  // namespace sortie
