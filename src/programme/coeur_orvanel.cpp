// The core as the window host sees it: one application handle with its state table, the
// setup routine, the dispatcher and the end of the run.
#include "appli/coeur.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <variant>
#include <utility>

#include "appli/appli.h"
#include "appli/application.h"
#include "programme/preparation.h"
#include "programme/table_du_programme.h"
#include "appli/repartiteur.h"
#include "commandes/document_sans_page.h"
#include "commandes/son.h"
#include "commun/canal.h"
#include "sortie/sortie_boitier.h"
#include "son/ordre_ecoute.h"

namespace appli {
namespace {

class CoeurOrvanel final : public Coeur {
 public:
  CoeurOrvanel(ServicesPlateforme services, config::ReglagesGreffons greffons)
      : services_(std::move(services)),
        greffons_(std::move(greffons)),
        application_(std::make_shared<Application>()),
        repartiteur_(table_du_programme(), application_) {}

  std::optional<std::string> preparer(Hote& hote, const std::filesystem::path& dossier) override {
    if (prepare_.exchange(true)) return std::nullopt;  // the setup runs once
    application_->poser_hote(hote);
    return preparer_appli(*application_, dossier, services_, greffons_);
  }

  bool repondre_commande(std::string_view nom, std::string_view arguments_json,
                         Repondre repondre) override {
    return repartiteur_.repondre_commande(nom, arguments_json, std::move(repondre));
  }

  // A music drop is taken in by the sound subsystem on a new thread of its own (it walks
  // folders); the window waits for nothing, and a drop never changes the page.
  void fichiers_deposes(std::vector<std::filesystem::path> chemins, double x, double y) override {
    try {
      std::thread([application = application_, chemins = std::move(chemins), x, y] {
        try {
          son::recevoir_depot_appli(application, chemins, x, y);
        } catch (...) {
          // A drop that fails is lost: nothing is announced.
        }
      }).detach();
    } catch (const std::system_error&) {
      // No thread for the drop: it is lost.
    }
  }

  // Until a page is there again, what a phone changes in the document is written by the core.
  void page_absente() override {
    if (auto appli = application_->trouver_appli()) donnees::noter_page_absente(*appli);
  }

  // The single place where the run's end stops what runs: first the road to the host (the
  // evening threads, never stopped, may still send an event while the window goes away), then
  // the box output (its last dark frames), then what a phone changed that no page saved is
  // written (and, no page being there any more, every later change at once), then the listening
  // thread, whose answer to `Quitter` is awaited at most 1 s (a sound server that hangs never
  // holds the exit). Runs once, whatever the way the run ends; a second caller on another thread
  // (a library's _exit while the event loop's end runs it) returns once it is done.
  void traiter_fin() override {
    std::lock_guard une_fois(verrou_fin_);
    if (fin_traitee_) return;
    fin_traitee_ = true;
    application_->fermer_emissions();
    auto appli = application_->trouver_appli();
    if (!appli) return;
    appli->fin_demandee = true;
    if (appli->sortie_boitier) appli->sortie_boitier->arreter();
    donnees::noter_page_absente(*appli);
    auto [envoi, attente] = commun::reponse_unique<std::monostate>();
    if (appli->envoi_ecoute.envoyer(son::Quitter{std::move(envoi)})) {
      std::monostate fin;
      attente.attendre_jusqu_a(fin, std::chrono::steady_clock::now() + std::chrono::seconds(1));
    }
  }

 private:
  ServicesPlateforme services_;
  config::ReglagesGreffons greffons_;
  std::shared_ptr<Application> application_;
  Repartiteur repartiteur_;
  std::atomic<bool> prepare_{false};
  std::mutex verrou_fin_;
  bool fin_traitee_ = false;  // under verrou_fin_
};

}  // namespace

std::unique_ptr<Coeur> creer_coeur(ServicesPlateforme services, config::ReglagesGreffons greffons) {
  return std::make_unique<CoeurOrvanel>(std::move(services), std::move(greffons));
}

}  // namespace appli
