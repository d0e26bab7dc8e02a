// Starting the file manager on a folder and releasing its process when it ends.
#include "appli/explorateur.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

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

// What the started program inherits: the standard streams only (no other descriptor of
// this program, such as a box's port), an empty signal mask and SIGPIPE's default action.
class Heritage {
 public:
  Heritage() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    posix_spawnattr_init(&attributs_);
    sigset_t masque, defaut;
    sigemptyset(&masque);
    sigemptyset(&defaut);
    sigaddset(&defaut, SIGPIPE);
    posix_spawnattr_setsigmask(&attributs_, &masque);
    posix_spawnattr_setsigdefault(&attributs_, &defaut);
    posix_spawnattr_setflags(&attributs_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~Heritage() {
    posix_spawnattr_destroy(&attributs_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  Heritage(const Heritage&) = delete;
  Heritage& operator=(const Heritage&) = delete;
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributs() const { return &attributs_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributs_;
};

}  // namespace

std::optional<std::string> lancer_explorateur(const std::filesystem::path& dossier) {
  std::string programme = "xdg-open";
  std::string argument = dossier.native();
  char* argv[] = {programme.data(), argument.data(), nullptr};
  const Heritage heritage;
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
