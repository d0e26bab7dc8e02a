// GtkFileChooserNative behind `appli::DialoguesFichiers`.
#include "plateforme/dialogues_gtk.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

namespace plateforme {

// Shared with the closures on the event loop: the parent window, and the dialogs open now
// (answered as closed when the host goes).
struct DialoguesGtk::Etat {
  GtkWindow* parent = nullptr;    // event-loop thread
  std::atomic<bool> fini{false};  // set by the event loop or an imposed end, read by the askers
  struct Ouvert {
    GtkFileChooserNative* dialogue;
    std::promise<std::optional<std::vector<Entree>>> reponse;
  };
  // An entry stays here from just before its dialog is shown until its promise is answered.
  std::vector<std::unique_ptr<Ouvert>> ouverts;  // event-loop thread
};

namespace {

// Carries one request to the event loop. If it is deleted before `montrer` runs, its promise
// breaks and `choisir` turns that into no choice.
struct Appel {
  std::shared_ptr<DialoguesGtk::Etat> etat;
  appli::DialoguesFichiers::Demande demande;
  std::promise<std::optional<std::vector<appli::DialoguesFichiers::Entree>>> reponse;
};

// Answers the asker waiting on dialog `d` and forgets the dialog. A dialog no longer in the list
// is ignored, so a promise is not set twice.
void repondre(const std::shared_ptr<DialoguesGtk::Etat>& etat, GtkFileChooserNative* d,
              std::optional<std::vector<appli::DialoguesFichiers::Entree>> r) {
  for (auto it = etat->ouverts.begin(); it != etat->ouverts.end(); ++it) {
    if ((*it)->dialogue != d) continue;
    (*it)->reponse.set_value(std::move(r));
    // Drops the reference held since creation. The signal emission holds its own, so the dialog
    // outlives this handler.
    g_object_unref(d);
    etat->ouverts.erase(it);
    return;
  }
}

void reponse_dialogue(GtkNativeDialog* d, gint reponse, gpointer p) {
  auto* etat = static_cast<std::shared_ptr<DialoguesGtk::Etat>*>(p);
  std::optional<std::vector<appli::DialoguesFichiers::Entree>> r;
  // Any other response leaves `r` without a value, which tells a cancelled dialog from an accepted
  // one.
  if (reponse == GTK_RESPONSE_ACCEPT) {
    r.emplace();
    GSList* fichiers = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(d));
    for (GSList* f = fichiers; f != nullptr; f = f->next) {
      GFile* fichier = G_FILE(f->data);
      appli::DialoguesFichiers::Entree e;
      // A location without a local path still yields an entry, with `cause` filled and `chemin`
      // empty, so the caller can report it.
      if (char* chemin = g_file_get_path(fichier)) {
        e.chemin = std::filesystem::path(chemin);
        g_free(chemin);
      } else {
        char* adresse = g_file_get_uri(fichier);
        e.cause = std::string("pas un fichier de ce PC : ") + (adresse ? adresse : "?");
        g_free(adresse);
      }
      r->push_back(std::move(e));
    }
    // The caller owns both the list and a reference on each file, and this frees the two together.
    g_slist_free_full(fichiers, g_object_unref);
  }
  repondre(*etat, GTK_FILE_CHOOSER_NATIVE(d), std::move(r));
}

// The call stays with the event loop's source, which deletes it.
gboolean montrer(gpointer p) {
  auto* a = static_cast<Appel*>(p);
  // The host may have closed between the check in `choisir` and this turn of the loop.
  if (a->etat->fini) {
    a->reponse.set_value(std::nullopt);
    return G_SOURCE_REMOVE;
  }
  GtkFileChooserNative* d = gtk_file_chooser_native_new(
      a->demande.titre.c_str(), a->etat->parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Ouvrir", "_Annuler");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(d), a->demande.plusieurs);
  GtkFileFilter* filtre = gtk_file_filter_new();
  gtk_file_filter_set_name(filtre, a->demande.nom_filtre.c_str());
  // An extension is given without its dot: "png" becomes the pattern "*.png".
  for (const auto& ext : a->demande.extensions) gtk_file_filter_add_pattern(filtre, ("*." + ext).c_str());
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(d), filtre);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(d), TRUE);
  // Registered before the dialog is shown, so that its response finds the promise to answer.
  auto ouvert = std::make_unique<DialoguesGtk::Etat::Ouvert>();
  ouvert->dialogue = d;
  ouvert->reponse = std::move(a->reponse);
  a->etat->ouverts.push_back(std::move(ouvert));
  // The signal's closure owns this copy of the shared pointer and deletes it with the handler, so
  // the state outlives the dialog's last response.
  auto* etat = new std::shared_ptr<DialoguesGtk::Etat>(a->etat);
  g_signal_connect_data(d, "response", G_CALLBACK(reponse_dialogue), etat,
                        [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<DialoguesGtk::Etat>*>(p); },
                        GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(d));
  return G_SOURCE_REMOVE;
}

}  // namespace

DialoguesGtk::DialoguesGtk() : etat_(std::make_shared<Etat>()) {}

DialoguesGtk::~DialoguesGtk() { fermer(); }

void DialoguesGtk::fermer() {
  // Set before the answers go out, so a request still queued on the loop opens no new dialog.
  etat_->fini = true;
  // Emptying the shared list first means a response raised while a dialog is destroyed finds no
  // entry.
  auto ouverts = std::move(etat_->ouverts);
  for (auto& o : ouverts) {
    o->reponse.set_value(std::nullopt);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(o->dialogue));
    g_object_unref(o->dialogue);
  }
}

// Only the flag is touched, and waiting askers notice it at their next 50 ms check.
void DialoguesGtk::abandonner() { etat_->fini = true; }

void DialoguesGtk::poser_parent(GtkWindow* parent) { etat_->parent = parent; }

std::optional<std::vector<DialoguesGtk::Entree>> DialoguesGtk::choisir(const Demande& demande) {
  // This copy keeps the state alive through the wait, even if the object is destroyed meanwhile.
  const std::shared_ptr<Etat> etat = etat_;
  if (etat->fini) return std::nullopt;
  auto* a = new Appel{etat, demande, {}};
  auto futur = a->reponse.get_future();
  // The answer comes from the event loop, so waiting on that thread would block the very loop that
  // must deliver it.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, montrer, a, [](gpointer p) { delete static_cast<Appel*>(p); });
  // A dialog asked for just as the event loop ends is never shown: the closing ends the wait.
  while (futur.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    if (etat->fini) return std::nullopt;
  try {
    // Throws when the promise was destroyed unanswered, as when the loop drops the request without
    // running it.
    return futur.get();
  } catch (const std::future_error&) {
    return std::nullopt;
  }
}

}  // namespace plateforme
