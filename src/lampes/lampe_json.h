// Lamps and the plan in JSON: reading (with the tolerant copy count and the older `modele`
// key), the file form and the value form.
#pragma once
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commun/json/valeur.h"
#include "lampes/lampe.h"

namespace lampes {

// One lamp; `id`, `nom` and `adresse` are required. Throws json::Erreur.
LampeLue lire_lampe(const json::Valeur& v);
// A lamp list (`lampes` or `lampesRetirees`); one failure fails the list.
std::vector<LampeLue> lire_lampes(const json::Valeur& v);
// The tolerant copy count: any number rounded down and clamped to 1..16; anything else 1.
std::uint8_t lire_exemplaires(const json::Valeur& v);

Position lire_position(const json::Valeur& v);
// The plan: of two equal keys the later place is kept.
Plan lire_plan(const json::Valeur& v);

// One lamp as an object: `modele` only for the older built-in model ids, `exemplaires` only
// above 1 (capped at 16). `E` is json::Ecrivain or json::EcrivainCompact.
template <class E>
void ecrire_lampe(E& e, const LampeLue& l);
// The key (`lampes` or `lampesRetirees`) and the list, inside an open object.
template <class E>
void ecrire_lampes(E& e, std::string_view cle, const std::vector<LampeLue>& lampes);
// The key `plan` and the plan, inside an open object.
template <class E>
void ecrire_plan(E& e, const Plan& plan);

nlohmann::json lampe_en_valeur(const LampeLue& l);
nlohmann::json lampes_en_valeur(const std::vector<LampeLue>& lampes);
nlohmann::json plan_en_valeur(const Plan& plan);

}  // namespace lampes
