// Settling the page's promise of one call on the event-loop thread.
#include "plateforme/reponse_appel.h"

#include <utility>

#include "commun/jalons.h"

namespace plateforme {
namespace {

// Carries one answer from the thread that gives it to the default main context, where the WebKit
// objects are used and released. repondre() packs both references and the text into an Envoi; GLib
// runs envoyer() once, then liberer(). The atomic faite_ lets a single answer through.
struct Envoi {
  WebKitScriptMessageReply* reponse;
  JSCContext* js;
  bool succes;
  std::string texte;
};

gboolean envoyer(gpointer donnees) {
  auto* e = static_cast<Envoi*>(donnees);
  if (e->succes) {
    // The length goes with the bytes, so a success text is not cut at a null character, as the
    // failure text below would be.
    GBytes* octets = g_bytes_new(e->texte.data(), e->texte.size());
    JSCValue* valeur = jsc_value_new_string_from_bytes(e->js, octets);
    webkit_script_message_reply_return_value(e->reponse, valeur);
    g_object_unref(valeur);
    g_bytes_unref(octets);
  } else {
    webkit_script_message_reply_return_error_message(e->reponse, e->texte.c_str());
  }
  return G_SOURCE_REMOVE;
}

void liberer(gpointer donnees) {
  auto* e = static_cast<Envoi*>(donnees);
  webkit_script_message_reply_unref(e->reponse);
  g_object_unref(e->js);
  delete e;
}

}  // namespace

ReponseAppel::ReponseAppel(WebKitScriptMessageReply* reponse, JSCContext* js, std::string nom)
    : reponse_(webkit_script_message_reply_ref(reponse)),
      js_(JSC_CONTEXT(g_object_ref(js))),
      nom_(std::move(nom)) {}

ReponseAppel::~ReponseAppel() {
  // This also hands over the two references, which the class releases in no other place.
  if (!faite_.load()) repondre(false, "Command " + nom_ + " ended without an answer");
}

void ReponseAppel::repondre(bool succes, std::string texte) {
  // Test and set are one step: of two threads answering together, one sees false and goes on.
  // After that, reponse_ and js_ belong to the Envoi.
  if (faite_.exchange(true)) return;
  if (nom_ == "donnees") commun::noter_jalon("donnees");
  // The references go with the answer and are released on the event-loop thread.
  auto* e = new Envoi{reponse_, js_, succes, std::move(texte)};
  // On the thread that owns the default context, envoyer() and liberer() run inside this call;
  // from another thread they are queued.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, envoyer, e, liberer);
}

}  // namespace plateforme
