// Rotations: what each lamp of the room can turn on, and the toggle that starts or stops one
// running rotation of a lamp, with the rotations it excludes.
#pragma once
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "lampes/bibliotheque_fiches.h"
#include "lampes/lampe.h"
#include "lampes/mouvements.h"

namespace appli {
struct Appli;
}

namespace lampes {

// {id, nom, possibles: [{id, nom, sorte}…]} for one lamp.
nlohmann::json convertir_rotations_possibles(const LampeLue& lampe, const std::vector<RotationPossible>& possibles);

// One object per lamp, in the room's order, whose type is in the library and can turn at
// least one thing.
nlohmann::json lister_rotations_possibles(const std::vector<LampeLue>& lampes, const BibliothequeFiches& b);

// The same for the room held in `Appli` (the document, then the library).
nlohmann::json lister_rotations_possibles(appli::Appli& appli);

inline constexpr const char* kLampeDisparue = "Cette lampe n'existe plus.";
inline constexpr const char* kRotationImpossible = "Cette lampe ne sait pas faire cette rotation.";

// The body of `rotation`: true when the rotation runs after the call, false when it has just
// stopped, or the refusal (the guard's sentence, or one of the two above). A leftover act is
// ended with a 1 s fade before the lamp is looked up.
std::variant<bool, std::string> tourner(appli::Appli& appli, const std::string& lampe, const std::string& rotation);

}  // namespace lampes
