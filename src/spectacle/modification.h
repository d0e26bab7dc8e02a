// The change of one act as the screen sends it (`Modification`): the act's id and, when
// present, its new name, its whole new list of cue marks, its whole new list of lanes. An
// absent part leaves that part of the act as it is. Nothing is cleaned when it is read.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "commun/json/valeur.h"
#include "spectacle/repere.h"
#include "spectacle/voie.h"

namespace spectacle {

struct Modification {
  std::string id;
  std::optional<std::string> nom;
  std::optional<std::vector<Repere>> reperes;
  std::optional<std::vector<Voie>> voies;
};

// An object (keys id, nom, reperes, voies; null leaves a part absent, `id` must be a string;
// unknown keys skipped, a key given twice refused) or an array of those values in that order
// (at most four). Throws json::Erreur.
Modification lire_modification(const json::Valeur& v);

}  // namespace spectacle
