// The JSON text of an `Analyse`: the compact form the cache file and the command's answer
// share, and its strict reading back.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "analyse/analyse.h"

namespace analyse {

// Compact JSON (no space, no line break), keys in declaration order: format, taille,
// empreinte, duree, pas, cretes, temps, forces. Reals in the shortest form that reads back
// to the same 64-bit value, a whole value as 215.0, a value that is not finite as null.
std::string ecrire_analyse(const Analyse& a);

// Reads the text of one `Analyse`, strictly. An object (keys in any order, unknown keys
// skipped, a missing key at its default) or an array of the values in declaration order
// (at most eight). Nothing when the text is not one JSON value (spaces around it allowed),
// when a key of the record occurs twice, or when a value is not of its field's form:
// `format` u32, `taille` u64, `empreinte` a string, `duree` and `pas` numbers, `temps` an
// array of numbers, `cretes` and `forces` arrays of integers 0..255 (null is never taken).
std::optional<Analyse> lire_analyse(std::string_view texte);

}  // namespace analyse
