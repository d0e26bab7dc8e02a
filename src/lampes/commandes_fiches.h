// Bodies of the lamp-type commands `verifier_fiche` and `bibliotheque` and of the command
// `adresse_libre`, as plain functions of what they read; the dispatcher reads the
// arguments and takes the locks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lampes/bibliotheque_fiches.h"
#include "lampes/fiche_ecran.h"
#include "lampes/lampe.h"

namespace lampes {

// The type prepared for the screen, or the French sentence that refuses it.
struct FicheVerifiee {
  std::optional<FicheEcran> fiche;
  std::string refus;
  bool acceptee() const { return fiche.has_value(); }
};

// `verifier_fiche`: refuses a built-in id (as received, before any cut), then checks the
// type; an accepted type is analysed and prepared as a user's type. Stores nothing.
FicheVerifiee verifier_fiche(const Profil& recu);

// `bibliotheque`: every type of the library in order, each prepared with `integree` true
// exactly for the built-in ids. As compact text with each object's keys in declaration
// order, and as a value tree.
std::string ecrire_bibliotheque(const BibliothequeFiches& b);
nlohmann::json bibliotheque_en_valeur(const BibliothequeFiches& b);

// `adresse_libre`: the proposed address as a number, or null.
nlohmann::json adresse_libre_en_valeur(std::uint64_t canaux, const std::vector<LampeLue>& lampes,
                                       const std::vector<LampeLue>& retirees, const BibliothequeFiches& b,
                                       std::optional<std::string_view> sauf);

}  // namespace lampes
