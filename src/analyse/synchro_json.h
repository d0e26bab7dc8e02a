// The proposal written straight as compact JSON text: "reperes", "voies", then "resume"
// (caractere, battue, passages with debut, fin, nom), keys in declaration order.
#pragma once
#include <string>

#include "analyse/synchro.h"

namespace analyse {

std::string ecrire_proposition(const PropositionSynchro& p);

}  // namespace analyse
