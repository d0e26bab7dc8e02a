// The room's lamps as the synchro sees them (`LampeSynchro`): id, name, current setting in
// the scene, colour ability, zones, arms, aim, and the rank within its family counted from
// the left of the plan. Built under the document's lock; owns everything it holds.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lampes/bibliotheque_fiches.h"
#include "lampes/lampe.h"
#include "moteur/reglage.h"

namespace analyse {

enum class ModeCouleur : std::uint8_t { libre, roue, aucune };

enum class FamilleLampe : std::uint8_t { couleur, multizone, orientable, teinte };

struct LampeSynchro {
  std::string id;
  std::string nom;
  std::optional<moteur::Reglage> reglage;  // its entry in the document's scene, if any
  ModeCouleur couleur = ModeCouleur::libre;
  std::vector<moteur::Couleur> roue;       // the wheel's colours in wheel order (`roue` only)
  std::uint64_t rang = 0;                  // rank within its family, 0 the leftmost
  std::uint64_t zones = 0;
  std::uint64_t bras = 0;
  bool pointe = false;                     // the lamp can be aimed
  bool operator==(const LampeSynchro&) const = default;
};

// Aimable first, then several zones, then a single hue; everything else is `couleur`.
FamilleLampe famille_de(const LampeSynchro& l);

// One record per lamp whose type is in the library, in document order, ranked within each
// family by the plan `x` under the lamp's own id (missing or not finite: after every placed
// lamp; equal keys keep document order). Never fails.
std::vector<LampeSynchro> lampes_pour_synchro(const std::vector<lampes::LampeLue>& lampes,
                                              const lampes::BibliothequeFiches& bibliotheque,
                                              const lampes::Plan& plan, const moteur::Scene& scene);

// The lamp's `x` and `y` in the document's scene, each kept within 0..1 (0.5 when not a finite
// number); 0.5 and 0.5 when the scene has no setting for it.
struct PositionScene {
  float x = 0.5f;
  float y = 0.5f;
};
PositionScene position_de_scene(const LampeSynchro& lampe);

// The ranking step alone, over records already described.
void classer_sur_plan(std::vector<LampeSynchro>& lampes, const lampes::Plan& plan);

}  // namespace analyse
