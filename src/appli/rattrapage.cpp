// Changes cut by a crash carried through as soon as their folders are back.
#include "appli/rattrapage.h"

#include <exception>
#include <utility>

namespace appli {

namespace {

// Under the file-edit lock: carries through the waiting changes whose folders may be back, and
// sets aside those that can never finish; either frees what they held (the revision counts). A
// failure there (memory) leaves the change waiting for the next try and the locks whole.
void reprendre_sous_verrou(Appli& appli) {
  if (!appli.changements_en_attente.load()) return;
  auto attentes = appli.attentes.verrouiller();
  try {
    if (attentes->relire() && attentes->a_tenter()) {
      const commun::Reprise r = attentes->tenter(appli.apres_mouvement_repris);
      if (r.changements_finis + r.intentions_ecartees > 0) monter_revision(appli);
    }
    appli.changements_en_attente.store(!attentes->vide());
  } catch (const std::exception&) {
  }
}

}  // namespace

void rattraper_changements(Appli& appli) {
  if (!appli.changements_en_attente.load()) return;
  {
    auto attentes = appli.attentes.verrouiller();
    try {
      if (!attentes->relire()) {
        appli.changements_en_attente.store(false);
        return;
      }
      if (!attentes->a_tenter()) return;
    } catch (const std::exception&) {
      return;
    }
  }
  const GardeFichiers edition = verrouiller_fichiers(appli);
}

GardeFichiers::GardeFichiers(Appli& appli, commun::VerrouSeul::Garde garde) : appli_(&appli), garde_(std::move(garde)) {}

GardeFichiers::GardeFichiers(GardeFichiers&& autre) noexcept
    : appli_(std::exchange(autre.appli_, nullptr)), garde_(std::move(autre.garde_)) {}

GardeFichiers::~GardeFichiers() {
  if (appli_ == nullptr) return;
  try {
    auto attentes = appli_->attentes.verrouiller();
    try {
      if (attentes->relire()) appli_->changements_en_attente.store(true);
    } catch (const std::exception&) {
    }
  } catch (const std::exception&) {
  }
}

GardeFichiers verrouiller_fichiers(Appli& appli) {
  GardeFichiers garde(appli, appli.verrou_fichiers.verrouiller());
  reprendre_sous_verrou(appli);
  return garde;
}

}  // namespace appli
