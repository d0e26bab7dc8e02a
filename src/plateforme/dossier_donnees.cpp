// Locating the program's data folder and making it private.
#include "plateforme/dossier_donnees.h"

#include <glib.h>

#include <cstdio>

#include "commun/fichiers.h"

namespace plateforme {
namespace {

std::filesystem::path dossier_donnees(std::string_view identifiant) {
  const char* base = g_get_user_data_dir();
  // An empty identifier would designate the user's whole data folder, which would then be made
  // private in the program's place.
  if (base == nullptr || identifiant.empty()) return {};
  const std::filesystem::path dossier(base);
  // A relative base would make the folder depend on the current directory.
  if (!dossier.is_absolute()) return {};
  return dossier / identifiant;
}

}  // namespace

std::filesystem::path preparer_dossier_donnees(std::string_view identifiant) {
  std::filesystem::path dossier = dossier_donnees(identifiant);
  // Nothing is created when no folder was located, and the caller receives the empty path.
  if (dossier.empty()) return dossier;
  if (auto echec = commun::creer_dossier_prive(dossier))
    std::fprintf(stderr, "the data folder %s: %s\n", dossier.c_str(), echec->c_str());
  return dossier;
}

}  // namespace plateforme
