// The application handle: host and state table.
#include "appli/application.h"

#include <string>
#include <utility>

#include "appli/appli.h"
#include "commun/json/ecriture.h"

namespace appli {

// Looks up shared state and carries calls to the host. Calls that use the host go through
// `par_l_hote`, which holds `verrou_emissions_` shared while they run, and `fermer_emissions`
// takes the same lock alone to wait them out.
std::shared_ptr<Appli> Application::trouver_appli() const { return trouver<Appli>(); }

void Application::poser_hote(Hote& hote) {
  std::lock_guard verrou(verrou_);
  hote_ = &hote;
}

Hote* Application::hote() const {
  std::lock_guard verrou(verrou_);
  return hote_;
}

template <class F, class R>
R Application::par_l_hote(F f, R sans_hote) const {
  if (emissions_fermees_) return sans_hote;
  std::shared_lock appel(verrou_emissions_);
  // Asked again because the closing may have begun between the first test and the lock.
  if (emissions_fermees_) return sans_hote;
  // `hote()` releases `verrou_` before `f` runs, so the host may look states up meanwhile.
  Hote* h = hote();
  return h != nullptr ? f(*h) : sans_hote;
}

bool Application::emettre(std::string_view evenement, const nlohmann::json& charge) const {
  std::string texte = json::ecrire_compact(charge);
  return par_l_hote([&](Hote& h) { return h.emettre(evenement, std::move(texte)); }, false);
}

bool Application::emettre_si(std::string_view evenement, const nlohmann::json& charge,
                             std::function<bool()> encore) const {
  std::string texte = json::ecrire_compact(charge);
  return par_l_hote([&](Hote& h) { return h.emettre_si(evenement, std::move(texte), std::move(encore)); }, false);
}

double Application::facteur_echelle() const {
  return par_l_hote([](Hote& h) { return h.facteur_echelle(); }, 1.0);
}

void Application::quitter(int code) const {
  // `par_l_hote` must return a value, so the lambda answers a dummy `true`.
  par_l_hote(
      [code](Hote& h) {
        h.quitter(code);
        return true;
      },
      false);
}

Application::ChoixFichiers Application::choisir_fichiers(const DialoguesFichiers::Demande& demande) const {
  return par_l_hote(
      [&](Hote& h) {
        DialoguesFichiers* d = h.dialogues();
        return d != nullptr ? ChoixFichiers{true, d->choisir(demande)} : ChoixFichiers{};
      },
      ChoixFichiers{});
}

void Application::fermer_emissions() {
  emissions_fermees_ = true;
  // Waits for host calls under way, so calling this from inside one would deadlock.
  std::unique_lock fermeture(verrou_emissions_);
  std::lock_guard verrou(verrou_);
  hote_ = nullptr;
}

}  // namespace appli
