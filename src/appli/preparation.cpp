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
#include "donnees/chargement.h"
#include "lampes/bibliotheque_fiches.h"

namespace appli {
namespace {

// Step 1: the data folder as the host located it; an empty path means it could not be.
std::optional<std::string> localiser_dossier(const std::filesystem::path& dossier,
                                             DepartAppli& depart) {
  if (dossier.empty()) return "Le dossier des données de Orvanel est introuvable.";
  depart.dossier_appli = dossier;
  return std::nullopt;
}

// Step 2: the document read from "donnees.json", or the default one; the day's backup and the
// files set aside are made there. Never stops the start.
void charger_document(DepartAppli& depart) {
  donnees::DocumentCharge charge = donnees::charger_donnees(depart.dossier_appli);
  depart.donnees = std::move(charge.donnees);
  depart.donnees_a_proteger = charge.fichier_a_proteger;
}

// Step 3: the lamp-type library, built-in types first, then the document's own.
void construire_bibliotheque(DepartAppli& depart) {
  depart.bibliotheque =
      std::make_shared<const lampes::BibliothequeFiches>(lampes::construire_bibliotheque(depart.donnees.profils));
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
  charger_document(depart);
  construire_bibliotheque(depart);
  enregistrer_appli(application, std::move(depart));
  return std::nullopt;
}

}  // namespace appli
