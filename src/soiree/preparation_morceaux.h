// Pure decisions of the evening preparation: the waiting light of a new piece, and the order
// in which a candidate evening's waiting pieces are tried.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "analyse/choix_synchro.h"
#include "analyse/lampes_synchro.h"
#include "soiree/soiree.h"
#include "spectacle/repere.h"

namespace soiree {

// The cue mark "Attente" at 0 with no fade: every lamp softly lit (force 50, fixed) in the
// first colour of the style's first pair fitted to it, at its scene position; a lamp the
// choices leave out keeps its scene setting, or has no entry when the scene has none.
spectacle::Repere repere_d_attente(const std::vector<analyse::LampeSynchro>& lampes,
                                   const analyse::ChoixSynchro& choix);

// The indices of the waiting pieces of an evening, in the order they are tried. `rang` is the
// current piece when this evening is in play. While its piece plays (`joue_maintenant`), only
// that piece and the next two not marked `illisible`; otherwise every waiting piece from the
// current one (or the first) to the end, then from the first.
std::vector<std::size_t> ordre_des_morceaux(const std::vector<Morceau>& morceaux, bool joue_maintenant,
                                            std::optional<std::uint64_t> rang);

}  // namespace soiree
