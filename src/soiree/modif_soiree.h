// The change of an evening sent by the screen (`ModifSoiree`): its id and, when present, a new
// name, a new order of its pieces' acts, new synchro choices, a new end.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "analyse/choix_synchro.h"
#include "commun/json/valeur.h"

namespace soiree {

struct ModifSoiree {
  std::string id;
  std::optional<std::string> nom;
  std::optional<std::vector<std::string>> ordre;
  std::optional<analyse::ChoixSynchro> choix;
  std::optional<std::string> fin;
};

// An object (keys id, nom, ordre, choix, fin; unknown keys skipped; a key given twice
// refused) or an array of those values in that order. A null `nom`, `ordre`, `choix` or `fin`
// is absent; `id` must be a string; `choix` is read with the tolerant reader. Throws
// json::Erreur.
ModifSoiree lire_modif_soiree(const json::Valeur& v);

}  // namespace soiree
