// Opening a folder in the desktop's file manager: `xdg-open` started with the folder as its
// one argument (an argument vector, never a shell line); a thread of its own waits for it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace appli {

// Starts `xdg-open <dossier>` (found on PATH, standard streams inherited) and answers at once;
// the process is waited for and released by a detached thread, its exit code ignored.
// Answers the system's text when the program cannot be started.
std::optional<std::string> lancer_explorateur(const std::filesystem::path& dossier);

}  // namespace appli
