// A colour the user named and kept (document key `couleurs`): read strictly, written in the
// file layout and as a value tree.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commun/json/ecriture.h"
#include "commun/json/valeur.h"

namespace donnees {

struct CouleurGardee {
  std::string nom;
  std::array<std::uint8_t, 4> couleur{0, 0, 0, 0};  // red, green, blue, white
  bool operator==(const CouleurGardee&) const = default;
};

// The list of kept colours; any fault fails (json::Erreur) and with it the document.
std::vector<CouleurGardee> lire_couleurs_gardees(const json::Valeur& v);

// The key `couleurs` and the list (objects `nom`, `couleur`), inside the open document.
void ecrire_couleurs_gardees(json::Ecrivain& e, const std::vector<CouleurGardee>& couleurs);

nlohmann::json couleur_en_valeur(const std::array<std::uint8_t, 4>& c);
nlohmann::json couleurs_gardees_en_valeur(const std::vector<CouleurGardee>& couleurs);

}  // namespace donnees
