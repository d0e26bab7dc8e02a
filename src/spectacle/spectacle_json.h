// The written forms of cue marks and lanes inside an object being written: the key, then the
// list. Keys in declaration order: a song as debut, nom; a mark as t, nom, scene, fondu; a lane as id, nom, lampes,
// muette, blocs; a block as id, debut, duree, nom, reglage, arrivee, depart, boutons.
#pragma once
#include <vector>

#include "spectacle/acte.h"
#include "spectacle/repere.h"
#include "spectacle/voie.h"

namespace spectacle {

// `E` is json::Ecrivain (file layout) or json::EcrivainCompact (answers).
template <class E>
void ecrire_chansons(E& e, const std::vector<Chanson>& chansons);
template <class E>
void ecrire_reperes(E& e, const std::vector<Repere>& reperes);
template <class E>
void ecrire_voies(E& e, const std::vector<Voie>& voies);

}  // namespace spectacle
