// Saving the document the screen sends: every lamp type checked, built-in and repeated ids
// dropped, version 2, plan pruned, written safely, then applied to the running state.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "appli/commande.h"
#include "donnees/donnees.h"
#include "donnees/telephone_non_vu.h"

namespace appli {
struct Appli;
}

namespace donnees {

// The body of `enregistrer` once its argument has been read. Answers nothing, or refuses with
// the check's sentence for the first refused lamp type, or "Enregistrement impossible : " and
// the system's message when the file cannot be written; a refusal changes nothing. Takes
// `ecriture_donnees` for the write and the document's replacement together. `vus`: what the page
// says it took from phones; a phone's change it did not take is laid over `d` (a page that says
// nothing has its document written as it is).
appli::Resultat enregistrer(appli::Appli& appli, Donnees d, const std::optional<VusParLaPage>& vus = std::nullopt);

// Writes `d` as every save does: version 2, the plan pruned, an unreadable "donnees.json" moved
// aside first. Answers the refusal sentence, or nothing once written. The caller holds
// `ecriture_donnees`.
std::optional<std::string> ecrire_document(appli::Appli& appli, Donnees& d);

// The lamp types kept by a save: each checked in order (the first refusal is answered), the
// built-in ids and the ids already kept dropped silently.
struct FichesGardees {
  std::vector<lampes::Profil> fiches;
  std::optional<std::string> refus;  // the check's sentence for the first refused type
};
FichesGardees garder_fiches_du_document(std::vector<lampes::Profil> fiches);

}  // namespace donnees
