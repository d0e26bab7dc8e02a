// Locating the program's data folder.
#include "plateforme/dossier_donnees.h"

#include <glib.h>

namespace plateforme {

std::filesystem::path dossier_donnees(std::string_view identifiant) {
  const char* base = g_get_user_data_dir();
  if (base == nullptr || identifiant.empty()) return {};
  const std::filesystem::path dossier(base);
  if (!dossier.is_absolute()) return {};
  return dossier / identifiant;
}

}  // namespace plateforme
