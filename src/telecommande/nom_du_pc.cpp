#include "telecommande/nom_du_pc.h"

#include <unistd.h>

#include <cstdlib>

#include "commun/texte.h"

namespace telecommande {

namespace {

std::optional<std::string> variable(const char* nom) {
  const char* v = std::getenv(nom);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> nom_hote() {
  char nom[256] = {};
  if (gethostname(nom, sizeof nom - 1) != 0 || nom[0] == '\0') return std::nullopt;
  return std::string(nom);
}

}  // namespace

std::string choisir_nom_du_pc(const std::optional<std::string>& computername,
                              const std::optional<std::string>& hote) {
  if (computername && commun::utf8_valide(*computername)) return *computername;
  if (hote && !hote->empty() && commun::utf8_valide(*hote)) return *hote;
  return "PC";
}

std::string nom_du_pc() { return choisir_nom_du_pc(variable("COMPUTERNAME"), nom_hote()); }

}  // namespace telecommande
