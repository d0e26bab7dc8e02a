// The real core as the window host drives it, with a data folder of the test: the setup
// routine, then synchronous commands answered before the call returns.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "appli/coeur.h"

struct Reponse {
  bool succes = false;
  std::string texte;
  nlohmann::json valeur() const { return nlohmann::json::parse(texte); }
};

class CoeurEssai : public appli::Hote {
 public:
  // Runs the setup routine with that data folder and those platform services (none: the core
  // goes without them).
  explicit CoeurEssai(const std::filesystem::path& dossier, appli::ServicesPlateforme services = {});
  bool emettre(std::string_view, std::string) override { return true; }
  void quitter(int) override {}

  // One synchronous command; its arguments as JSON text.
  Reponse appeler(std::string_view nom, std::string_view arguments = "{}");
  Reponse appeler_json(std::string_view nom, const nlohmann::json& arguments) { return appeler(nom, arguments.dump()); }
  // The end of the run, as the host calls it once its event loop has ended.
  void finir() { coeur_->traiter_fin(); }

 private:
  std::unique_ptr<appli::Coeur> coeur_;
};
