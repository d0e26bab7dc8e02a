// Changes cut by a crash carried through as soon as their folders are back.
#include "appli/rattrapage.h"

#include <exception>

#include "commun/tout_ou_rien.h"

namespace appli {

namespace {

// Under the file-edit lock: carries through the waiting changes whose folders are there now.
// A failure there (memory) leaves the change waiting for the next try and the lock whole.
void reprendre_sous_verrou(Appli& appli) {
  if (!appli.changements_en_attente.load()) return;
  try {
    const commun::Reprise r = commun::reprendre_changements_en_attente(appli.dossier_appli);
    if (r.changements_finis > 0) monter_revision(appli);
    if (r.changements_en_attente == 0) appli.changements_en_attente.store(false);
  } catch (const std::exception&) {
  }
}

}  // namespace

void rattraper_changements(Appli& appli) {
  if (!appli.changements_en_attente.load()) return;
  if (!commun::attente_a_reprendre(appli.dossier_appli)) return;
  const auto edition = verrouiller_fichiers(appli);
}

commun::VerrouSeul::Garde verrouiller_fichiers(Appli& appli) {
  auto edition = appli.verrou_fichiers.verrouiller();
  reprendre_sous_verrou(appli);
  return edition;
}

}  // namespace appli
