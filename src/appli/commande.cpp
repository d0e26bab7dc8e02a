// The shared state and the handle as a command body takes them.
#include "appli/commande.h"

#include "appli/appli.h"

namespace appli {

Appli* Appel::appli_si_enregistree() {
  if (!appli_) appli_ = application_->trouver_appli();
  return appli_.get();
}

Appli& Appel::appli() {
  if (appli_si_enregistree() == nullptr) {
    std::string t = "state not managed for field `state` on command `";
    t.append(nom_).append("`");
    throw ErreurPont(t);
  }
  return *appli_;
}

Application& Appel::poignee() {
  if (application_->hote() == nullptr) {
    std::string t = "application handle not ready for command `";
    t.append(nom_).append("`");
    throw ErreurPont(t);
  }
  return *application_;
}

}  // namespace appli
