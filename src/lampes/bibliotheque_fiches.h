// The running lamp-type library: the built-in types first, then the document's own in
// document order, at most one type per id; built whole and never changed.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "lampes/fiche_analysee.h"

namespace lampes {

struct BibliothequeFiches {
  std::vector<FichePartagee> fiches;
};

// What `Appli` holds: a shared handle, replaced whole when a document is applied.
using BibliothequePartagee = std::shared_ptr<const BibliothequeFiches>;

// Builds a library from the document's (already checked) types; a type whose id is
// already taken, by a built-in type or an earlier document type, is left out.
BibliothequeFiches construire_bibliotheque(const std::vector<Profil>& profils);

// The type whose id equals `id` byte for byte, or an empty handle.
FichePartagee trouver_fiche(const BibliothequeFiches& b, std::string_view id);

}  // namespace lampes
