// The daily backups of the document in the folder "sauvegardes": their names, the day's
// backup made at start, and the list the settings page shows.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace donnees {

inline constexpr std::string_view DOSSIER_SAUVEGARDES = "sauvegardes";

// True for "donnees-DDDD-DD-DD.json" exactly (digits not checked for range). Such a name
// holds no separator and no dot segment, so it cannot leave the backups folder.
bool est_une_sauvegarde(std::string_view nom);

// "donnees-" + date + ".json".
std::string nom_sauvegarde(std::string_view date);

// The backups of the data folder, newest first; an empty list when the folder cannot be read.
std::vector<std::string> lister_sauvegardes(const std::filesystem::path& dossier_donnees);

}  // namespace donnees
