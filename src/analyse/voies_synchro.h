// The lanes of a synchro proposal: for each lamp, light blocks laid over the passages (colour
// changes in the loud parts, a build-up through a Montée, flashes on the beat when "forte",
// chases on bars of lights, figures for lamps that can be aimed or have arms).
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "analyse/contexte_synchro.h"
#include "analyse/lampes_synchro.h"
#include "analyse/reperes_synchro.h"
#include "spectacle/voie.h"

namespace analyse {

// `debut`, the bar starts strictly between debut + 0.06 and fin − 0.06, then `fin`.
std::vector<double> decouper_en_mesures(const GrilleTemps& g, double debut, double fin);

// Index pairs (c, d) covering 0 .. n − 1 by `k` intervals (the last one may be shorter).
std::vector<std::pair<std::size_t, std::size_t>> grouper_coupes(std::size_t n, std::size_t k);

// One lane per lamp that gets blocks, in lamp order; the blocks are numbered from
// `compteur_blocs` + 1 on, across lanes. Not yet cleaned nor checked against an act's limits.
std::vector<spectacle::Voie> construire_voies_synchro(const std::vector<LampeSynchro>& lampes, const ChoixSynchro& choix,
                                                      bool seuls_orientables, const std::vector<PlanPassage>& plan,
                                                      const ContexteSynchro& contexte, unsigned espacement,
                                                      std::uint64_t& compteur_blocs);

}  // namespace analyse
