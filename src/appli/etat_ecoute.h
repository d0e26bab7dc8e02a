// The listening status as the shell names it: the listening thread's published record.
#pragma once
#include "son/etat_ecoute.h"

namespace appli {

using EtatEcoute = son::EtatEcoute;

}  // namespace appli
