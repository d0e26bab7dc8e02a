// The program as the window host sees it: the setup routine, the command dispatcher, the
// window events and the end of the run. The host (src/plateforme) owns the window, the web
// view and the event loop; the core owns everything else.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "appli/services_plateforme.h"
#include "config/greffons.h"

namespace appli {

// Native file dialogs that the host shows on its event-loop thread while the caller waits.
class DialoguesFichiers {
 public:
  virtual ~DialoguesFichiers() = default;
  struct Demande {
    std::string titre;
    std::string nom_filtre;                // the filter's name ("Musique")
    std::vector<std::string> extensions;   // its extensions, without the dot
    bool plusieurs = false;                // several existing files, else one
  };
  // A chosen entry: its path, or why it cannot be one (a non-local location).
  struct Entree {
    std::optional<std::filesystem::path> chemin;
    std::string cause;
  };
  // Shows the dialog and waits for the user: the chosen entries in the dialog's order, or
  // nothing when it was closed without a choice. Never from the event-loop thread.
  virtual std::optional<std::vector<Entree>> choisir(const Demande& demande) = 0;
};

// What the core needs of the host. Every method may be called from any thread: the host
// hands the work to the event-loop thread itself.
class Hote {
 public:
  virtual ~Hote() = default;
  // The ratio of physical to logical pixels of the main window (1 when it cannot tell).
  virtual double facteur_echelle() const { return 1.0; }
  // The native file dialogs, or null for a host that has none.
  virtual DialoguesFichiers* dialogues() { return nullptr; }
  // Sends the named event to the screen; `charge_json` is the payload as JSON text.
  // Answers false when the event could not be handed to the page.
  virtual bool emettre(std::string_view evenement, std::string charge_json) = 0;
  // The same, for an event that a later change may make out of date: `encore` is asked on the
  // event-loop thread right before the event is handed to the page (the page's commands run on
  // that thread, so it tells whether one ran since), and the event is dropped when it answers
  // false (an empty `encore`: never). A host that hands events over at once asks it at once.
  // Answers false when the event could not be handed to the page; a dropped event is not a failure.
  virtual bool emettre_si(std::string_view evenement, std::string charge_json, std::function<bool()> encore) {
    return (encore && !encore()) || emettre(evenement, std::move(charge_json));
  }
  // Asks the event loop to end with this exit code (the normal exit path then runs).
  virtual void quitter(int code) = 0;
};

// Answers one command call exactly once, from any thread: success with the answer as JSON
// text, or failure with the failure text (one French sentence, or the bridge's own text).
using Repondre = std::function<void(bool succes, std::string texte)>;

class Coeur {
 public:
  virtual ~Coeur() = default;

  // The setup routine: runs once on the event-loop thread after the window "main" exists
  // and before any command. `dossier_donnees` is the data folder the host located (empty
  // when it could not be located). Answers the error text that stops the start, or nothing.
  virtual std::optional<std::string> preparer(Hote& hote, const std::filesystem::path& dossier_donnees) = 0;

  // One command of the screen (names not beginning with "plugin:"). `arguments_json` is the
  // JSON text of the arguments object. Answers false, without calling `repondre`, when the
  // name is not one of the program's commands; the host then fails the call with
  // "Command <name> not found".
  virtual bool repondre_commande(std::string_view nom, std::string_view arguments_json, Repondre repondre) = 0;

  // Files dropped on the window: paths in the order given, drop point in physical pixels.
  virtual void fichiers_deposes(std::vector<std::filesystem::path> chemins, double x, double y) = 0;

  // No page is there to save the document: the page's process ended, a new load started, or
  // the page is still loading after the setup routine. The page that loads tells the core
  // itself when it is there again. On the event-loop thread.
  virtual void page_absente() {}

  // The exit event: runs once on the event-loop thread, on every way the run ends (last window
  // closed, `quitter`, SIGTERM, SIGINT, SIGHUP, the desktop session's end), before the process
  // ends; when a library ends the process itself (the display gone), on another thread, the
  // event loop stopped where it was. A second call waits until the first is done.
  virtual void traiter_fin() = 0;
};

// Builds the program's core; the host calls it once at start with its platform services
// (`plateforme::services_plateforme()`) and the context's plug-in settings; a service left
// empty is one the core goes without, and without settings the core has no updater.
std::unique_ptr<Coeur> creer_coeur(ServicesPlateforme services = {}, config::ReglagesGreffons greffons = {});

}  // namespace appli
