// Handling one call of the page: reading it, checking it, and sending it on.
#include "plateforme/pont.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "plateforme/script_coquille.h"

namespace plateforme {
namespace {

using nlohmann::json;

// The bridge's own text for an argument it cannot read, in the form the dispatcher uses.
std::string texte_argument(std::string_view operation, std::string_view cle,
                           std::string_view cause) {
  std::string t = "invalid args `";
  t.append(cle).append("` for command `").append(operation).append("`: ").append(cause);
  return t;
}

std::string_view operation_de(std::string_view nom) {
  const std::size_t barre = nom.find('|');
  return barre == std::string_view::npos ? nom : nom.substr(barre + 1);
}

// The key's value in the arguments of a shell operation, or a failure text.
const json* cle_requise(const json& args, std::string_view nom, const char* cle, std::string& erreur) {
  if (!args.is_object() || !args.contains(cle)) {
    erreur = texte_argument(operation_de(nom), cle,
                            "command " + std::string(operation_de(nom)) + " missing required key " + cle);
    return nullptr;
  }
  return &args[cle];
}

}  // namespace

Pont::Pont(const config::Permissions& permissions, appli::Coeur& coeur, FenetrePont& fenetre)
    : permissions_(permissions), coeur_(coeur), fenetre_(fenetre) {}

Pont::~Pont() {
  if (contenu_ != nullptr) {
    g_signal_handler_disconnect(contenu_, signal_);
    g_object_unref(contenu_);
  }
}

void Pont::installer(WebKitUserContentManager* contenu) {
  contenu_ = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(contenu));
  const std::string canal(nom_canal);
  const std::string signal = "script-message-with-reply-received::" + canal;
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
  return TRUE;
}

void Pont::recevoir(JSCValue* message, WebKitScriptMessageReply* reponse) {
  // The page sends {"nom": <name>, "args": <the arguments object as JSON text>}.
  std::string nom;
  std::string arguments;
  bool lu = false;
  if (jsc_value_is_string(message)) {
    char* texte = jsc_value_to_string(message);
    json appel = json::parse(texte, nullptr, false);
    g_free(texte);
    if (appel.is_object() && appel.contains("nom") && appel["nom"].is_string() &&
        appel.contains("args") && appel["args"].is_string()) {
      nom = appel["nom"].get<std::string>();
      arguments = appel["args"].get<std::string>();
      lu = true;
    }
  }
  auto r = std::make_shared<ReponseAppel>(reponse, jsc_value_get_context(message), nom);
  if (!lu) {
    r->repondre(false, "the call could not be read: expected {nom, args}");
    return;
  }

  const std::string vue(fenetre_.etiquette());
  const config::Decision decision =
      permissions_.verifier({nom, fenetre_.etiquette(), vue, fenetre_.origine_page()});
  switch (decision.destination) {
    case config::Destination::refus:
      r->repondre(false, decision.texte);
      return;
    case config::Destination::coquille:
      vers_coquille(nom, arguments, *r);
      return;
    case config::Destination::commandes:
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
    AppelEnAttente a = std::move(en_attente_.front());
    en_attente_.pop_front();
    vers_commandes(std::move(a.nom), std::move(a.arguments), std::move(a.reponse));
  }
}

void Pont::vers_commandes(std::string nom, std::string arguments, std::shared_ptr<ReponseAppel> r) {
  bool pris = false;
  try {
    pris = coeur_.repondre_commande(nom, arguments, [r](bool succes, std::string texte) {
      r->repondre(succes, std::move(texte));
    });
  } catch (const std::exception& e) {
    r->repondre(false, "Command " + nom + " failed: " + e.what());
    return;
  }
  if (!pris) r->repondre(false, config::texte_introuvable(nom));
}

void Pont::vers_coquille(std::string_view nom, std::string_view arguments, ReponseAppel& r) {
  const json args = json::parse(arguments, nullptr, false);
  std::string erreur;
  if (nom == "plugin:event|listen") {
    const json* evenement = cle_requise(args, nom, "event", erreur);
    if (evenement == nullptr) return r.repondre(false, erreur);
    if (!evenement->is_string())
      return r.repondre(false, texte_argument("listen", "event", "invalid type: expected a string"));
    abonnements_.insert(evenement->get<std::string>());
    return r.repondre(true, "null");
  }
  if (nom == "plugin:window|set_fullscreen") {
    const json* valeur = cle_requise(args, nom, "value", erreur);
    if (valeur == nullptr) return r.repondre(false, erreur);
    if (!valeur->is_boolean())
      return r.repondre(false,
                        texte_argument("set_fullscreen", "value", "invalid type: expected a boolean"));
    fenetre_.mettre_plein_ecran(valeur->get<bool>());
    return r.repondre(true, "null");
  }
  if (nom == "plugin:window|is_fullscreen") return r.repondre(true, fenetre_.plein_ecran() ? "true" : "false");
  if (nom == "plugin:window|is_minimized") return r.repondre(true, fenetre_.minimisee() ? "true" : "false");
  // Granted operations that the screen never calls are not part of this host.
  r.repondre(false, config::texte_introuvable(nom));
}

}  // namespace plateforme
