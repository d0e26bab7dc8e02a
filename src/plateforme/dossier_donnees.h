// Where the program keeps its data: the user's data folder ($XDG_DATA_HOME, by default
// ~/.local/share) joined with the identifier, private to the user.
#pragma once

#include <filesystem>
#include <string_view>

namespace plateforme {

// The data folder located (empty when no absolute folder can be), then created mode 0700, or
// made private when it is open to others. Runs before the web view exists: the view keeps its
// own storage inside and would otherwise create the folder with the default rights. A failure
// is written on the standard error output and the start goes on: the core reports it when it
// writes there.
std::filesystem::path preparer_dossier_donnees(std::string_view identifiant);

}  // namespace plateforme
