// Starting the file manager on a folder and releasing its process when it ends.
#include "appli/explorateur.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "commun/heritage.h"

extern char** environ;

namespace appli {
namespace {

// Waits without a time limit for the process to end and releases it; the exit code and any
// failure of the wait are ignored (the file manager may fail after opening the folder).
void attendre_explorateur(pid_t pid) {
  int etat = 0;
  while (waitpid(pid, &etat, 0) == -1 && errno == EINTR) {
  }
}

}  // namespace

std::optional<std::string> lancer_explorateur(const std::filesystem::path& dossier) {
  std::string programme = "xdg-open";
  std::string argument = dossier.native();
  char* argv[] = {programme.data(), argument.data(), nullptr};
  const commun::Heritage heritage;
  pid_t pid = 0;
  const int erreur =
      posix_spawnp(&pid, programme.c_str(), heritage.actions(), heritage.attributs(), argv, environ);
  if (erreur != 0) return std::system_category().message(erreur);
  try {
    std::thread(attendre_explorateur, pid).detach();
  } catch (const std::system_error&) {
    // No thread for the wait: the file manager was started all the same; its finished
    // process stays unreleased until the program ends.
  }
  return std::nullopt;
}

}  // namespace appli
