// Strict readers of cue marks, lanes and blocks, for what the screen sends and for the lanes
// file: each record as an object (keys matched exactly, unknown keys skipped, a key given
// twice refused) or as an array of its values in declaration order; every key optional with
// its default; a value of the wrong type, null included, refused. Nothing is cleaned here.
// Each throws json::Erreur.
#pragma once
#include "commun/json/valeur.h"
#include "spectacle/repere.h"
#include "spectacle/voie.h"

namespace spectacle {

Repere lire_repere_recu(const json::Valeur& v);
Voie lire_voie_recue(const json::Valeur& v);
Bloc lire_bloc_recu(const json::Valeur& v);

// The four keys of a lane without its blocks, read as above: the tolerant reading of a lanes
// file reads a lane's blocks one by one.
Voie lire_voie_sans_blocs(const json::Valeur& v);

}  // namespace spectacle
