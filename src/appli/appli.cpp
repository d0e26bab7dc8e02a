// The shared application state.
#include "appli/appli.h"

#include <utility>

namespace appli {

// Moves the results of the setup steps into the shared state. `attentes` is built from the member
// `dossier_appli`, which is declared before it, because `depart.dossier_appli` has already been
// moved from. A null listening status is replaced by a fresh one.
Appli::Appli(DepartAppli depart)
    : dossier_appli(std::move(depart.dossier_appli)),
      moteur_salle(std::move(depart.moteur_salle)),
      sortie_boitier(std::move(depart.sortie_boitier)),
      lien_sortie_son(std::move(depart.lien_sortie_son)),
      envoi_ecoute(std::move(depart.envoi_ecoute)),
      changements_en_attente(depart.changements_en_attente),
      donnees_a_proteger(depart.donnees_a_proteger),
      donnees_courantes(std::move(depart.donnees)),
      bibliotheque_fiches(std::move(depart.bibliotheque)),
      etat_ecoute(depart.etat_ecoute ? std::move(depart.etat_ecoute)
                                     : std::make_shared<son::EtatEcoutePartage>()),
      attentes(dossier_appli) {}

void monter_revision(Appli& appli) { appli.compteur_revision.fetch_add(1); }

// The temporary guard lives until the return value is built, so the handle is copied under the
// lock.
lampes::BibliothequePartagee bibliotheque_courante(Appli& appli) { return *appli.bibliotheque_fiches.verrouiller(); }

}  // namespace appli
