// The bridge between the page and the program: every call of the page arrives through one
// script message handler with its reply, passes the permission check, and goes either to the
// core's command dispatcher or to the shell operations this host carries out (coquille.h).
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "appli/coeur.h"
#include "config/permissions.h"
#include "plateforme/coquille.h"
#include "plateforme/reponse_appel.h"

namespace plateforme {

// The calling window as the bridge needs it. Event-loop thread only.
class FenetrePont {
 public:
  virtual ~FenetrePont() = default;
  virtual std::string_view etiquette() const = 0;
  virtual config::Origine origine_page() const = 0;
};

// Event-loop thread only (the core answers through `ReponseAppel`, from any thread).
class Pont {
 public:
  Pont(const config::Permissions& permissions, appli::Coeur& coeur, FenetrePont& fenetre,
       Coquille& coquille);
  ~Pont();
  Pont(const Pont&) = delete;
  Pont& operator=(const Pont&) = delete;

  // Registers the message handler and places the shell script interface into the page.
  void installer(WebKitUserContentManager* contenu);

  // Once the setup routine has run: the calls that waited are handled, then every call at once.
  void ouvrir();

 private:
  struct AppelEnAttente {
    std::string nom;
    std::string arguments;
    std::shared_ptr<ReponseAppel> reponse;
  };

  static gboolean sur_message(WebKitUserContentManager*, JSCValue* message,
                              WebKitScriptMessageReply* reponse, gpointer moi);
  void recevoir(JSCValue* message, WebKitScriptMessageReply* reponse);
  void vers_commandes(std::string nom, std::string arguments, std::shared_ptr<ReponseAppel> r);

  const config::Permissions& permissions_;
  appli::Coeur& coeur_;
  FenetrePont& fenetre_;
  Coquille& coquille_;
  WebKitUserContentManager* contenu_ = nullptr;
  gulong signal_ = 0;
  bool ouvert_ = false;
  std::deque<AppelEnAttente> en_attente_;
};

}  // namespace plateforme
