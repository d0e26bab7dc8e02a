// Where the program keeps its data: the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share) joined with the identifier. Only located here; the core creates it.
#pragma once

#include <filesystem>
#include <string_view>

namespace plateforme {

// Empty when no absolute folder can be located.
std::filesystem::path dossier_donnees(std::string_view identifiant);

}  // namespace plateforme
