// Applying a document to the running state, in the fixed order: engine tables before the
// library slot, the held document last.
#include "commandes/application_donnees.h"

#include <memory>
#include <utility>

#include "appli/appli.h"
#include "repetition/repetition.h"

namespace donnees {

namespace {

bool memes_lampes_et_fiches(const Donnees& a, const Donnees& b) {
  return a.lampes == b.lampes && a.profils == b.profils && a.lampesRetirees == b.lampesRetirees;
}

}  // namespace

void appliquer_donnees(appli::Appli& appli, Donnees nouvelles) {
  auto document = appli.donnees_courantes.verrouiller();
  if (!memes_lampes_et_fiches(*document, nouvelles)) {
    auto bibliotheque =
        std::make_shared<const lampes::BibliothequeFiches>(lampes::construire_bibliotheque(nouvelles.profils));
    {
      // The output thread sees the old lamp table or the new one, never half of each.
      auto moteur = appli.moteur_salle->verrouiller();
      moteur->mettre_a_jour_lampes(nouvelles.lampes, *bibliotheque);
      moteur->marquer_canaux_retires(nouvelles.lampesRetirees, *bibliotheque);
    }
    {
      // The rehearsal's own engine takes the same lamps, after the live engine is released.
      auto slot = appli.repetition.verrouiller();
      if (repetition::Repetition* r = *slot ? (*slot)->repetition() : nullptr) {
        r->moteur.mettre_a_jour_lampes(nouvelles.lampes, *bibliotheque);
        r->moteur.marquer_canaux_retires(nouvelles.lampesRetirees, *bibliotheque);
      }
    }
    *appli.bibliotheque_fiches.verrouiller() = std::move(bibliotheque);
  }
  if (nouvelles.allures != document->allures) appli.moteur_salle->verrouiller()->remplacer_allures(nouvelles.allures);
  *document = std::move(nouvelles);
  // What is held is now what the save or the restore wrote, but for a phone's change made since
  // the save was laid over what the page sent: held, and left to write.
  appli.document_a_ecrire.store(poser_non_vus(appli.telephone_non_vu, *document));
  // Lamps may have been declared: the evening preparation looks again at once.
  appli.file_preparation.reveiller();
}

}  // namespace donnees
