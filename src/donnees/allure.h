// The motor gait of one lamp (document key `allures`, lamp id to gait): the speed kept for
// each motor or figure, the size of the movements, the reversed sense and the chosen gait of
// each button. Every key is read tolerantly; written in the file layout and as a value tree.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commun/json/ecriture.h"
#include "commun/json/valeur.h"

namespace donnees {

struct Allure {
  std::map<std::string, float> vitesses;           // motor or figure id -> speed (0 stopped, 1..10)
  std::optional<float> ampleur;                    // size of the movements; absent when never set
  bool sensInverse = false;
  std::map<std::string, std::uint8_t> boutons;     // button id -> rank of the chosen gait
  bool operator==(const Allure&) const = default;  // reals compared as numbers
};

// Lamp id -> gait, ordered by lamp id byte for byte.
using Allures = std::map<std::string, Allure>;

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

}  // namespace donnees
