// The cue marks of a synchro proposal: one per passage, named after its kind, with a scene
// for the whole room, plus the plan of passages (colour pair and effective kind) that the
// lanes read too. Lamps listed in `sans` keep their scene setting in every mark.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "analyse/contexte_synchro.h"
#include "analyse/lampes_synchro.h"
#include "analyse/passages.h"
#include "spectacle/repere.h"

namespace analyse {

struct PlanPassage {
  Passage passage;
  std::size_t paire = 0;                     // index into the context's four pairs
  SortePassage sorte = SortePassage::Calme;  // the kind the lamps are set by
};

struct ReperesSynchro {
  std::vector<spectacle::Repere> reperes;  // cleaned by normaliser_reperes
  std::vector<PlanPassage> plan;
};

// True when the lamp's id is one of the choice's `sans`.
bool lampe_gardee(const LampeSynchro& lampe, const ChoixSynchro& choix);

// (id, copy of its scene setting) of each kept lamp that has one, in list order.
std::vector<std::pair<std::string, moteur::Reglage>> lampes_gardees(const std::vector<LampeSynchro>& lampes,
                                                                    const ChoixSynchro& choix);

ReperesSynchro poser_reperes(const std::vector<Passage>& passages, const std::vector<LampeSynchro>& lampes,
                             const ContexteSynchro& contexte, bool morceau, double duree);

}  // namespace analyse
