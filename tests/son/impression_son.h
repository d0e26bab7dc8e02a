// How GoogleTest prints the sound records in a failure message.
#pragma once
#include <ostream>

#include "son/capture_son.h"
#include "son/demande_ecoute.h"

namespace son {

// Writes the sound records as short readable text; GoogleTest finds these functions by
// argument-dependent lookup, so they must stay in the records' own namespace.
inline void PrintTo(const AppareilSon& a, std::ostream* o) {
  *o << "{" << a.nom << (a.est_micro ? ", micro" : ", sortie") << (a.par_defaut ? ", défaut" : "")
     << (a.sans_fil ? ", sans fil" : "") << "}";
}
inline void PrintTo(const MicroEcoute& m, std::ostream* o) {
  *o << "{" << m.nom << (m.par_defaut ? ", défaut" : "") << (m.sans_fil ? ", sans fil" : "") << "}";
}
// The sample type appears as its integer value, not as a name.
inline void PrintTo(const FormeSon& f, std::ostream* o) {
  *o << "{" << f.frequence << " Hz, " << f.canaux << " canaux, type " << static_cast<int>(f.type) << "}";
}

}  // namespace son
