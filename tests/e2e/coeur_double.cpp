// A small stand-in for the program's core, for the end-to-end cases that need what the real
// core never does: it answers `version`, `quitter` and `dossier_donnees`, has three commands
// that exercise the bridge from other threads (`plus_tard`, `sans_reponse`, `emettre`), two that
// answer one call from a later one (`retenir`, `lacher`), fails its setup when told to, refuses
// every other name, and says on its standard output when its setup, drop and exit events run.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>
#include <vector>

#include "appli/coeur.h"

namespace appli {
namespace {

class CoeurDouble final : public Coeur {
 public:
  std::optional<std::string> preparer(Hote& hote, const std::filesystem::path& dossier) override {
    hote_ = &hote;
    dossier_ = dossier;
    std::printf("double: preparer %s\n", dossier.c_str());
    std::fflush(stdout);
    if (const char* echec = std::getenv("ORVANEL_DOUBLE_ECHEC")) return std::string(echec);
    return std::nullopt;
  }

  bool repondre_commande(std::string_view nom, std::string_view arguments, Repondre repondre) override {
    if (nom == "version") {
      repondre(true, nlohmann::json(ORVANEL_VERSION).dump());
    } else if (nom == "dossier_donnees") {
      repondre(true, nlohmann::json(dossier_.string()).dump());
    } else if (nom == "quitter") {
      hote_->quitter(0);
      repondre(true, "null");
    } else if (nom == "plus_tard") {
      // Answers twice from another thread: only the first answer counts.
      std::thread([repondre, texte = std::string(arguments)] {
        repondre(true, texte);
        repondre(false, "second answer");
      }).detach();
    } else if (nom == "sans_reponse") {
      std::thread([r = std::move(repondre)] {}).detach();
    } else if (nom == "retenir") {
      // Answered only by a later `lacher`, which may come from another page than this call's.
      retenues_.push_back(std::move(repondre));
    } else if (nom == "lacher") {
      std::vector<Repondre> retenues = std::move(retenues_);
      retenues_.clear();
      for (Repondre& r : retenues) r(true, "\"tard\"");
      repondre(true, std::to_string(retenues.size()));
    } else if (nom == "emettre") {
      const auto args = nlohmann::json::parse(arguments);
      std::thread([h = hote_, e = args.at("evenement").get<std::string>(),
                   c = args.at("charge").get<std::string>()] { h->emettre(e, c); })
          .join();
      repondre(true, "null");
    } else {
      return false;
    }
    return true;
  }

  void fichiers_deposes(std::vector<std::filesystem::path> chemins, double x, double y) override {
    std::printf("double: depot %zu %g %g\n", chemins.size(), x, y);
    std::fflush(stdout);
  }

  void traiter_fin() override {
    std::printf("double: traiter_fin\n");
    std::fflush(stdout);
  }

 private:
  Hote* hote_ = nullptr;
  std::filesystem::path dossier_;
  std::vector<Repondre> retenues_;  // event-loop thread
};

}  // namespace

// In place of the program's core: this definition is linked before the core's library, so the
// library's own is never taken (were it taken too, the link would fail on the duplicate).
std::unique_ptr<Coeur> creer_coeur(ServicesPlateforme, config::ReglagesGreffons) { return std::make_unique<CoeurDouble>(); }

}  // namespace appli
