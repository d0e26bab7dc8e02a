// Fixtures of the engine tests: the built-in lamp types and lamps of the room.
#pragma once
// The tables of settings use designated initializers, which name only the fields they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <cstdint>
#include <string>
#include <string_view>

#include "lampes/bibliotheque_fiches.h"
#include "lampes/lampe.h"

namespace essai {

// The library of the thirteen built-in types.
const lampes::BibliothequeFiches& bibliotheque();
// One built-in type by id.
const lampes::FicheAnalysee& fiche(std::string_view id);

lampes::LampeLue lampe(std::string id, std::string profil, std::uint16_t adresse);

}  // namespace essai
