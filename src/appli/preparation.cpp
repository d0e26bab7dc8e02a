// The setup routine, one call per step, in the fixed order of the start:
//   1 data folder; 2 document; 3 lamp-type library; 4-5 live engine and its settings;
//   6 box output; 7 audio output; 8 paired phones; 9 the link object for the listening and
//   phone threads; 10 listening; 11 `Appli` registered; 12-13 phone server state and pending
//   update registered; 14 phone server; 15 evening threads.
// Each step that produces something `Appli` keeps writes it into `DepartAppli`.
#include "appli/preparation.h"

#include <memory>
#include <utility>

#include "appli/appli.h"

namespace appli {
namespace {

// Step 1: the data folder as the host located it; an empty path means it could not be.
std::optional<std::string> localiser_dossier(const std::filesystem::path& dossier,
                                             DepartAppli& depart) {
  if (dossier.empty()) return "Le dossier des données de Orvanel est introuvable.";
  depart.dossier_appli = dossier;
  return std::nullopt;
}

// Step 11: `Appli` assembled from the earlier steps and registered; a second registration
// keeps the first.
void enregistrer_appli(Application& application, DepartAppli depart) {
  application.enregistrer(std::make_shared<Appli>(std::move(depart)));
}

}  // namespace

std::optional<std::string> preparer_appli(Application& application,
                                          const std::filesystem::path& dossier_donnees) {
  DepartAppli depart;
  if (auto erreur = localiser_dossier(dossier_donnees, depart)) return erreur;
  enregistrer_appli(application, std::move(depart));
  return std::nullopt;
}

}  // namespace appli
