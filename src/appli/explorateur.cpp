// Starting the file manager on a folder, learning whether it opened, and releasing its
// process when it ends.
#include "appli/explorateur.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "commun/heritage.h"
#include "commun/message_systeme.h"

extern char** environ;

namespace appli {
namespace {

// Waits without a time limit for the process to end, releases it and tells its wait status;
// a failed wait tells nothing (the promise is dropped unset).
void attendre_explorateur(pid_t pid, std::shared_ptr<std::promise<int>> fin) {
  int etat = 0;
  pid_t r = 0;
  while ((r = waitpid(pid, &etat, 0)) == -1 && errno == EINTR) {
  }
  if (r == pid) fin->set_value(etat);
}

}  // namespace

std::optional<std::string> cause_echec_explorateur(int etat) {
  if (WIFSIGNALED(etat)) return "xdg-open s'est arrêté sur le signal " + std::to_string(WTERMSIG(etat));
  if (!WIFEXITED(etat)) return std::nullopt;
  // The exit codes that xdg-open documents.
  switch (WEXITSTATUS(etat)) {
    case 0:
      return std::nullopt;
    case 1:
      return "xdg-open n'a pas compris sa commande";
    case 2:
      return "le dossier est introuvable";
    case 3:
      return "aucun programme n'est installé pour ouvrir un dossier";
    case 4:
      return "le gestionnaire de fichiers n'a pas pu l'ouvrir";
    default:
      return "xdg-open a échoué avec le code " + std::to_string(WEXITSTATUS(etat));
  }
}

std::optional<std::string> lancer_explorateur(const std::filesystem::path& dossier,
                                              std::chrono::milliseconds attente) {
  std::string programme = "xdg-open";
  std::string argument = dossier.native();
  char* argv[] = {programme.data(), argument.data(), nullptr};
  const commun::Heritage heritage;
  pid_t pid = 0;
  const int erreur =
      posix_spawnp(&pid, programme.c_str(), heritage.actions(), heritage.attributs(), argv, environ);
  if (erreur != 0) return commun::message_systeme(erreur);
  auto fin = std::make_shared<std::promise<int>>();
  std::future<int> etat = fin->get_future();
  try {
    std::thread(attendre_explorateur, pid, std::move(fin)).detach();
  } catch (const std::system_error&) {
    // No thread for the wait: the file manager was started all the same; its finished
    // process stays unreleased until the program ends.
    return std::nullopt;
  }
  if (etat.wait_for(attente) != std::future_status::ready) return std::nullopt;
  try {
    return cause_echec_explorateur(etat.get());
  } catch (const std::future_error&) {
    return std::nullopt;  // the wait itself failed: nothing is known of the outcome
  }
}

}  // namespace appli
