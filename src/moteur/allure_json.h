// Reading the lamps' gaits tolerantly, and their two writings: the file layout and a value
// tree.
#pragma once

#include <nlohmann/json.hpp>

#include "commun/json/ecriture.h"
#include "commun/json/valeur.h"
#include "moteur/allure.h"

namespace moteur {

// One gait from a value (object or array of at most four values). Fails (json::Erreur) only
// when the value is neither, or an array that is too long; every key falls back on its own.
Allure lire_allure(const json::Valeur& v);

// The document's `allures`: not an object gives no gaits; a gait that fails is dropped.
// Read as a value tree, so of two equal lamp ids the last one counts. Never fails.
Allures lire_allures(const json::Valeur& v);

// The key `allures` and the map (lamp ids, each gait with all four keys), inside the open
// document.
void ecrire_allures(json::Ecrivain& e, const Allures& allures);

nlohmann::json allure_en_valeur(const Allure& a);
nlohmann::json allures_en_valeur(const Allures& allures);

}  // namespace moteur
