// The listening choice of the rhythm window (document key `rythme`): what is heard, the
// microphone, the lamps left out, the delay and the sensitivity. Read tolerantly as a whole:
// any fault gives the default choice.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commun/json/ecriture.h"
#include "commun/json/valeur.h"

namespace donnees {

struct ChoixRythme {
  std::string entree = "sortie";   // "sortie" (this PC's sound) or "micro"
  std::string micro;               // the chosen microphone; empty for the usual one
  std::vector<std::string> sans;   // lamps that do not follow the rhythm
  float retard = 0.0f;             // milliseconds added to the beats heard from the PC
  std::uint8_t sensibilite = 5;    // 1..10
  bool operator==(const ChoixRythme&) const = default;
};

ChoixRythme choix_rythme_par_defaut();

// The sensitivity bound: a finite number rounded (halves away from zero) and clamped to
// 1..10; nothing, or a number that is not finite, gives 5.
std::uint8_t sensibilite_bornee(std::optional<double> valeur);

// The sensitivity of a value: any number through `sensibilite_bornee`, anything else 5.
std::uint8_t lire_sensibilite(const json::Valeur* v);

// The choice from any value; the default choice as soon as any part of it fails. Never fails.
ChoixRythme lire_choix_rythme(const json::Valeur& v);

// The key `rythme` and the record with all five keys, inside the open document. The delay is always written as a
// number, so that the choice always reads back.
void ecrire_choix_rythme(json::Ecrivain& e, const ChoixRythme& c);

nlohmann::json convertir_choix_rythme(const ChoixRythme& c);

}  // namespace donnees
