// The application handle: host and state table.
#include "appli/application.h"

#include "appli/appli.h"
#include "commun/json/ecriture.h"

namespace appli {

std::shared_ptr<Appli> Application::trouver_appli() const { return trouver<Appli>(); }

void Application::poser_hote(Hote& hote) {
  std::lock_guard verrou(verrou_);
  hote_ = &hote;
}

Hote* Application::hote() const {
  std::lock_guard verrou(verrou_);
  return hote_;
}

bool Application::emettre(std::string_view evenement, const nlohmann::json& charge) const {
  Hote* h = hote();
  return h != nullptr && h->emettre(evenement, json::ecrire_compact(charge));
}

}  // namespace appli
