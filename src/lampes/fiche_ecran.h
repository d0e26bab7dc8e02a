// A lamp type prepared for the screen: the type, its blocked channels, whether it is built
// in, and its capabilities; built for one answer and dropped after.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lampes/capacites.h"
#include "lampes/fiche_analysee.h"

namespace lampes {

struct FicheEcran {
  Profil profil;              // with its wheel sorted
  std::vector<bool> bloques;  // per channel: its role is blocked
  Capacites capacites;
  bool integree = false;
};

FicheEcran preparer_fiche(const FicheAnalysee& f, bool integree);

// Appends the type's compact JSON, keys in declaration order: the type's keys, then
// `integree`, `bloques` and `capacites`.
void ecrire_fiche_ecran(const FicheEcran& f, std::string& sortie);

// The same content as a value tree (objects keyed in byte order).
nlohmann::json fiche_ecran_en_valeur(const FicheEcran& f);

}  // namespace lampes
