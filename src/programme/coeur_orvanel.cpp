// The core as the window host sees it: one application handle with its state table, the
// setup routine, the dispatcher and the end of the run.
#include "appli/coeur.h"

#include <atomic>
#include <memory>
#include <utility>

#include "appli/appli.h"
#include "appli/application.h"
#include "programme/preparation.h"
#include "programme/table_du_programme.h"
#include "appli/repartiteur.h"
#include "sortie/sortie_boitier.h"

namespace appli {
namespace {

class CoeurOrvanel final : public Coeur {
 public:
  explicit CoeurOrvanel(ServicesPlateforme services)
      : services_(std::move(services)),
        application_(std::make_shared<Application>()),
        repartiteur_(table_du_programme(), application_) {}

  std::optional<std::string> preparer(Hote& hote, const std::filesystem::path& dossier) override {
    if (prepare_.exchange(true)) return std::nullopt;  // the setup runs once
    application_->poser_hote(hote);
    return preparer_appli(*application_, dossier, services_);
  }

  bool repondre_commande(std::string_view nom, std::string_view arguments_json,
                         Repondre repondre) override {
    return repartiteur_.repondre_commande(nom, arguments_json, std::move(repondre));
  }

  // A music drop is taken in by the sound subsystem; this program does not take drops yet,
  // and a drop never changes the page.
  void fichiers_deposes(std::vector<std::filesystem::path>, double, double) override {}

  // The single place where the run's end stops what runs: first the box output (its last
  // dark frames), then the listening thread. Runs once, whatever the way the run ends.
  void traiter_fin() override {
    if (fin_traitee_.exchange(true)) return;
    const auto appli = application_->trouver_appli();
    if (!appli) return;
    appli->fin_demandee = true;
    if (appli->sortie_boitier) appli->sortie_boitier->arreter();
  }

 private:
  ServicesPlateforme services_;
  std::shared_ptr<Application> application_;
  Repartiteur repartiteur_;
  std::atomic<bool> prepare_{false};
  std::atomic<bool> fin_traitee_{false};
};

}  // namespace

std::unique_ptr<Coeur> creer_coeur(ServicesPlateforme services) {
  return std::make_unique<CoeurOrvanel>(std::move(services));
}

}  // namespace appli
