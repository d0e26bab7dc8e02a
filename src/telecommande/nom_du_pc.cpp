/*
 * Picks the name shown to phones, keeping the choice apart from the environment read so that it
 * can be exercised with any value.
 */
#include "telecommande/nom_du_pc.h"

#include <cstdlib>

#include "commun/texte.h"

namespace telecommande {

namespace {

std::optional<std::string> variable(const char* nom) {
  const char* v = std::getenv(nom);
  if (v == nullptr) return std::nullopt;
  // Copied at once, because the environment owns the text getenv points to.
  return std::string(v);
}

}  // namespace

std::string choisir_nom_du_pc(const std::optional<std::string>& computername) {
  if (computername && commun::utf8_valide(*computername)) return *computername;
  return "PC";
}

std::string nom_du_pc() { return choisir_nom_du_pc(variable("COMPUTERNAME")); }

}  // namespace telecommande
