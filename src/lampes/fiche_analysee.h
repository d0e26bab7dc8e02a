// A lamp type as the library holds it: the type with its wheel sorted, and the positions
// of the channels the engine drives (zone-0 roles, arms, colour zones), worked out once.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "lampes/profil.h"

namespace lampes {

// A channel position: its index in the type's `canaux` (channel number − 1).
using PositionCanal = std::size_t;
using PositionFacultative = std::optional<PositionCanal>;

// The first red, green, blue and white channel of one colour zone.
struct CouleursZone {
  PositionFacultative rouge, vert, bleu, blanc;
  bool operator==(const CouleursZone&) const = default;
};

struct FicheAnalysee {
  Profil profil;  // its wheel sorted by `valeur` (stable)

  // First channel in zone 0 of each role, in channel order.
  PositionFacultative intensite, roue_couleurs, motifs, pan, pan_fin, tilt, tilt_fin;
  PositionFacultative rouge, vert, bleu, blanc;

  // Tilt channels of zone 1 and above, by zone then position: arm k is bras[k − 1].
  std::vector<PositionCanal> bras;

  // Highest zone of the rouge..uv channels (0 when none); zones_couleur[z − 1] is zone z.
  std::size_t nombre_zones = 0;
  std::vector<CouleursZone> zones_couleur;

  // No channel at all, in any zone, is rouge, vert or bleu.
  bool sans_rvb = true;

  bool a_pan() const { return pan.has_value(); }
  bool a_tilt() const { return tilt.has_value(); }
};

// Shared and unchanging once built.
using FichePartagee = std::shared_ptr<const FicheAnalysee>;

FicheAnalysee analyser_fiche(Profil p);

// Whether the master level and blackout act on channel position `n` (which must be a
// position of the type): with an intensite channel in zone 0, exactly the intensite
// channels; otherwise the rouge..uv channels.
bool est_canal_gradable(const FicheAnalysee& f, PositionCanal n);

}  // namespace lampes
