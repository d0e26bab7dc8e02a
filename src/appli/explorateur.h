// Opening a folder in the desktop's file manager: `xdg-open` started with the folder as its
// one argument (an argument vector, never a shell line); a thread of its own waits for it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace appli {

// How long the caller waits for `xdg-open` to end, to learn whether it could open the folder.
// It usually hands the folder to the file manager and ends at once, but a desktop may look for
// a file manager for seconds before it gives up; one that goes on running past this time is
// taken as opened.
inline constexpr std::chrono::milliseconds kAttenteExplorateur{30000};

// Starts `xdg-open <dossier>` (found on PATH, standard streams inherited) and waits for it to
// end, at most `attente`. Answers why the folder did not open: the system's text when the
// program cannot be started, or the meaning of the failure code it ended with within that
// time. The process is waited for without a time limit and released by a detached thread.
std::optional<std::string> lancer_explorateur(const std::filesystem::path& dossier,
                                              std::chrono::milliseconds attente = kAttenteExplorateur);

// The cause, in words, of an `xdg-open` that ended with the wait status `etat` (as `waitpid`
// gives it); none when it succeeded.
std::optional<std::string> cause_echec_explorateur(int etat);

}  // namespace appli
