// Scene settings in JSON. Reading: object or array form, strict fields, the four lenient
// ones (sensInverse, vitesseBras, passage, passageSansNoir). Writing: the 13 fields always,
// the four others only when they differ from their defaults; file, compact and value forms.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commun/json/valeur.h"
#include "moteur/reglage.h"

namespace moteur {

// The readers take a value read from a text (a key repeated in one object fails, with its
// position), a value parsed from a lanes file or a command's value (comme_arbre /
// depuis_nlohmann: the last occurrence counts). Throw json::Erreur.
Reglage lire_reglage(const json::Valeur& v);
// An object of lamp id → settings; of two equal ids the later entry counts.
Scene lire_scene(const json::Valeur& v);
// An array of ambiances (object or array form each).
std::vector<Ambiance> lire_ambiances(const json::Valeur& v);
Ambiance lire_ambiance(const json::Valeur& v);

// The lenient conversions, which never fail on a value.
bool lire_booleen_tolerant(const json::Valeur& v);                 // true/false, else false
float lire_reel_tolerant(const json::Valeur& v);                   // a number, else 0
std::optional<float> lire_reel_facultatif_tolerant(const json::Valeur& v);  // a number, else absent

// `E` is json::Ecrivain (file form) or json::EcrivainCompact (compact form).
template <class E>
void ecrire_reglage(E& e, const Reglage& r);
// The key `scene` and the scene, inside an open object.
template <class E>
void ecrire_scene(E& e, const Scene& s);
// The key (`ambiances` or `corbeille`) and the list, inside an open object.
template <class E>
void ecrire_ambiances(E& e, std::string_view cle, const std::vector<Ambiance>& ambiances);

// Compact texts of one settings record and of a scene object.
std::string ecrire_reglage_compact(const Reglage& r);
std::string ecrire_scene_compacte(const Scene& s);

// Value form: objects keyed in byte order, reals widened from 32 bits (null when not finite).
nlohmann::json convertir_reglage(const Reglage& r);
nlohmann::json convertir_scene(const Scene& s);  // the scene object itself
nlohmann::json convertir_ambiances(const std::vector<Ambiance>& ambiances);

}  // namespace moteur
