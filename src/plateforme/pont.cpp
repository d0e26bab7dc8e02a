// Handling one call of the page: reading it, checking it, and sending it on.
#include "plateforme/pont.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "plateforme/script_coquille.h"

namespace plateforme {
namespace {

using nlohmann::json;

}  // namespace

Pont::Pont(const config::Permissions& permissions, appli::Coeur& coeur, FenetrePont& fenetre,
           Coquille& coquille)
    : permissions_(permissions), coeur_(coeur), fenetre_(fenetre), coquille_(coquille) {}

// The signal handler holds a bare pointer to this object, so it must be disconnected before the
// object goes. Without a call to `installer` there is nothing to undo.
Pont::~Pont() {
  if (contenu_ != nullptr) {
    g_signal_handler_disconnect(contenu_, signal_);
    g_object_unref(contenu_);
  }
}

void Pont::installer(WebKitUserContentManager* contenu) {
  // The reference keeps the manager alive until the destructor has disconnected from it.
  // `installer` is to be called once, since only one manager and one handler are remembered.
  contenu_ = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(contenu));
  const std::string canal(nom_canal);
  const std::string signal = "script-message-with-reply-received::" + canal;
  // Connected before the name is registered, so that no message can arrive without a listener. The
  // signal's detail must be the registered name.
  signal_ = g_signal_connect(contenu, signal.c_str(), G_CALLBACK(sur_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(contenu, canal.c_str(),
                                                                         nullptr);
  const std::string source(script_coquille());
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contenu, script);
  webkit_user_script_unref(script);
}

gboolean Pont::sur_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reponse, gpointer moi) {
  static_cast<Pont*>(moi)->recevoir(message, reponse);
  // TRUE tells WebKit that the message is taken care of; the reply itself may come later.
  return TRUE;
}

void Pont::recevoir(JSCValue* message, WebKitScriptMessageReply* reponse) {
  // The page sends {"nom": <name>, "args": <the arguments object as JSON text>}.
  std::string nom;
  std::string arguments;
  bool lu = false;
  if (jsc_value_is_string(message)) {
    char* texte = jsc_value_to_string(message);
    // Exceptions are turned off: bad text gives a discarded value, which fails is_object, and
    // nothing is thrown through GLib's C frames.
    json appel = json::parse(texte, nullptr, false);
    g_free(texte);
    if (appel.is_object() && appel.contains("nom") && appel["nom"].is_string() &&
        appel.contains("args") && appel["args"].is_string()) {
      nom = appel["nom"].get<std::string>();
      arguments = appel["args"].get<std::string>();
      lu = true;
    }
  }
  // Made even for an unreadable call, with an empty name, because every path below answers through
  // it. It is shared since the answer may outlive this function.
  auto r = std::make_shared<ReponseAppel>(reponse, jsc_value_get_context(message), nom);
  if (!lu) {
    r->repondre(false, "the call could not be read: expected {nom, args}");
    return;
  }

  const std::string vue(fenetre_.etiquette());
  // Decided on arrival, with the page's origin at that moment; a call that then waits for `ouvrir`
  // is not checked again.
  const config::Decision decision =
      permissions_.verifier({nom, fenetre_.etiquette(), vue, fenetre_.origine_page()});
  switch (decision.destination) {
    case config::Destination::refus:
      r->repondre(false, decision.texte);
      return;
    case config::Destination::coquille:
      // An empty result means that the shell has no such operation, and the page gets the "not
      // found" text.
      if (auto reponse = coquille_.executer(nom, arguments))
        r->repondre(reponse->succes, std::move(reponse->texte));
      else
        r->repondre(false, config::texte_introuvable(nom));
      return;
    case config::Destination::commandes:
      // Only the core's commands wait; refusals and shell operations are answered even before
      // `ouvrir`.
      if (!ouvert_) {
        en_attente_.push_back({std::move(nom), std::move(arguments), std::move(r)});
        return;
      }
      vers_commandes(std::move(nom), std::move(arguments), std::move(r));
      return;
  }
}

void Pont::ouvrir() {
  ouvert_ = true;
  while (!en_attente_.empty()) {
    // Taken out of the queue before it runs, so the queue is already consistent whatever the
    // command does. Calls leave in their order of arrival.
    AppelEnAttente a = std::move(en_attente_.front());
    en_attente_.pop_front();
    vers_commandes(std::move(a.nom), std::move(a.arguments), std::move(a.reponse));
  }
}

void Pont::vers_commandes(std::string nom, std::string arguments, std::shared_ptr<ReponseAppel> r) {
  bool pris = false;
  try {
    // `nom` is not moved, as both failure texts below still need it. The callback's copy of `r`
    // keeps the reply alive until the core answers.
    pris = coeur_.repondre_commande(nom, arguments, [r](bool succes, std::string texte) {
      r->repondre(succes, std::move(texte));
    });
  } catch (const std::exception& e) {
    // A throwing command becomes a failed reply, so the page is not left waiting and the exception
    // does not reach the GTK loop.
    r->repondre(false, "Command " + nom + " failed: " + e.what());
    return;
  }
  if (!pris) r->repondre(false, config::texte_introuvable(nom));
}

}  // namespace plateforme
