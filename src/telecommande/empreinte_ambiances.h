// The phones' change number: moves when the ambiances (ids, names, colour texts), the lamp
// ids or the revision counter of the acts and evenings change.
#pragma once
#include <cstdint>
#include <vector>

#include "lampes/lampe.h"
#include "moteur/reglage.h"

namespace telecommande {

// SipHash-1-3 (zero keys) of: per ambiance, its id, 0xFF, its name, 0xFF, the number of its
// colour texts as 8 bytes little-endian, then each text followed by 0xFF; then per lamp its
// id followed by 0xFF.
std::uint64_t empreinte_salle(const std::vector<moteur::Ambiance>& ambiances,
                              const std::vector<lampes::LampeLue>& lampes);

// The low 32 bits of the room's hash plus the revision counter, modulo 2^32.
std::uint32_t numero_de_version(std::uint64_t empreinte, std::uint32_t revision);

}  // namespace telecommande
