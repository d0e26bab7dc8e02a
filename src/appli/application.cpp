// The application handle: host and state table.
#include "appli/application.h"

#include <string>
#include <utility>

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
  std::string texte = json::ecrire_compact(charge);
  std::shared_lock emission(verrou_emissions_);
  if (emissions_fermees_) return false;
  Hote* h = hote();
  return h != nullptr && h->emettre(evenement, std::move(texte));
}

void Application::fermer_emissions() {
  std::unique_lock fermeture(verrou_emissions_);
  emissions_fermees_ = true;
  std::lock_guard verrou(verrou_);
  hote_ = nullptr;
}

}  // namespace appli
