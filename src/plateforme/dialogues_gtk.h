// The native file dialogs (GtkFileChooserNative) the core asks for: built and shown on the
// event-loop thread while the asking thread waits for the user's answer.
#pragma once
#include <gtk/gtk.h>

#include <memory>

#include "appli/coeur.h"

namespace plateforme {

class DialoguesGtk final : public appli::DialoguesFichiers {
 public:
  DialoguesGtk();
  // Answers every dialog still open as closed without a choice (`fermer`).
  ~DialoguesGtk() override;
  // The window the dialogs belong to (event-loop thread; null: none).
  void poser_parent(GtkWindow* parent);
  // Once the event loop has ended: answers every dialog still open, or asked for and never
  // shown, as closed without a choice, and every later one at once. Event-loop thread.
  void fermer();
  // The toolkit is gone (an imposed end): every asker stops waiting, its dialog answered as
  // closed without a choice, and every later one at once; nothing of GTK is touched. Any thread.
  void abandonner();

  // Any thread but the event loop's.
  std::optional<std::vector<Entree>> choisir(const Demande& demande) override;

  struct Etat;

 private:
  std::shared_ptr<Etat> etat_;
};

}  // namespace plateforme
