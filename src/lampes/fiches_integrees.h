// The thirteen lamp types that come with the program; the user cannot change them and
// the user's own types may not take their ids.
#pragma once
#include <string_view>
#include <vector>

#include "lampes/profil.h"

namespace lampes {

// A fresh list of the thirteen built-in types, in their fixed order; every call builds
// new, independent records.
std::vector<Profil> fiches_integrees();

// True when `id` equals, byte for byte, the id of a built-in type.
bool est_fiche_integree(std::string_view id);

// Construction helpers of the built-in list.
Canal canal_simple(std::string nom, RoleCanal role);
Canal canal_fixe(std::string nom, std::uint8_t repos);
Canal canal_de_zone(std::string nom, RoleCanal role, std::uint8_t zone);
Profil fiche_generique(std::string id, std::string nom, std::string note, FormeLampe forme,
                       std::vector<Canal> canaux);
Profil fiche_barre(std::string id, std::string nom, std::string note, std::uint8_t zones);

}  // namespace lampes
