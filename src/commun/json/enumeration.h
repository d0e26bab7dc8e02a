// Reading an enumeration carried in JSON by its name: a string holding exactly one of the
// names (case counts), or an object whose only key is such a name and whose value is null.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

#include "commun/json/valeur.h"

namespace json {

// The rank of the name in `noms`; throws Erreur "unknown variant `x`, expected one of `a`,
// `b`, …" for another name and "invalid type: …, expected enum <nom_enum>" for another kind.
std::size_t lire_enumeration(const Valeur& v, std::string_view nom_enum, std::span<const std::string_view> noms);

}  // namespace json
