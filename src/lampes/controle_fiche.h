// The check every lamp type passes before the program uses or keeps it: texts cut to
// their limits, missing names given, bad entries dropped, or one French refusal.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "lampes/profil.h"

namespace lampes {

// Either the normalised type, or the sentence that tells the user what to change.
struct FicheControlee {
  std::optional<Profil> fiche;
  std::string refus;
  bool acceptee() const { return fiche.has_value(); }
};

// Normalises the type or refuses it; deterministic, reads nothing else.
FicheControlee controler_fiche(Profil p);

// The document's lamp types that pass the check, each in its checked form, in their
// order; refused ones are dropped and their sentences discarded.
std::vector<Profil> garder_fiches_valables(std::vector<Profil> fiches);

}  // namespace lampes
