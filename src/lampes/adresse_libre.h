// The first free DMX address for a lamp of a given channel count, given the room's lamps
// (removed ones included) and the lamp-type library.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lampes/bibliotheque_fiches.h"
#include "lampes/lampe.h"

namespace lampes {

// The lowest address (1 to 512) from which `canaux` channels are all free, or nothing.
// The lamp whose id is `sauf` takes no channels; a lamp whose type the library lacks
// takes none either; copies share one range.
std::optional<std::uint16_t> adresse_libre(std::uint64_t canaux, const std::vector<LampeLue>& lampes,
                                           const std::vector<LampeLue>& retirees,
                                           const BibliothequeFiches& bibliotheque,
                                           std::optional<std::string_view> sauf);

}  // namespace lampes
