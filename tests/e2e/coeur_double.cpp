// A small stand-in for the program's core, used by the end-to-end tests only while the real
// core is not part of the build: it answers `version`, `quitter` and `dossier_donnees`, refuses
// every other name, and says on its standard output when its setup and exit events run.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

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

  bool repondre_commande(std::string_view nom, std::string_view, Repondre repondre) override {
    if (nom == "version") {
      repondre(true, "\"0.14.5\"");
    } else if (nom == "dossier_donnees") {
      repondre(true, nlohmann::json(dossier_.string()).dump());
    } else if (nom == "quitter") {
      hote_->quitter(0);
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
};

}  // namespace

std::unique_ptr<Coeur> creer_coeur() { return std::make_unique<CoeurDouble>(); }

}  // namespace appli
