// The commands whose bodies belong to the shell itself: `quitter`, `version`,
// `dossier_donnees`, `ouvrir_dossier_donnees`.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "appli/commande.h"

namespace appli {

std::span<const Commande> commandes_appli();

// The path as the system shows it, as UTF-8 text; a part that is not valid UTF-8 becomes
// U+FFFD.
std::string texte_du_chemin(const std::filesystem::path& chemin);

}  // namespace appli
