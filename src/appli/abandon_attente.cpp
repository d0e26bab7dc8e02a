// Giving up changes kept waiting for their folders.
#include "appli/abandon_attente.h"

#include "appli/rattrapage.h"

namespace appli {

// Takes the file-edit lock, then the records' own lock, sets aside the records matching `noms` and
// brings the waiting flag back in line with what remains.
commun::ChangementsEnAttente::Abandon abandonner_attente(Appli& appli, const std::set<std::string>& noms) {
  const GardeFichiers edition = verrouiller_fichiers(appli);
  commun::ChangementsEnAttente::Abandon abandon;
  if (!appli.changements_en_attente.load()) return abandon;
  auto attentes = appli.attentes.verrouiller();
  if (!attentes->relire()) {
    appli.changements_en_attente.store(false);
    return abandon;
  }
  abandon = attentes->abandonner(noms);
  // The flag stays raised while other records wait; once lowered, the next call returns early.
  appli.changements_en_attente.store(!attentes->vide());
  if (abandon.changements > 0) monter_revision(appli);
  return abandon;
}

}  // namespace appli
