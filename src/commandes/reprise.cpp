// Restoring a backup.
#include "commandes/reprise.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "appli/appli.h"
#include "commun/fichiers.h"
#include "commun/json/valeur.h"
#include "commun/temps.h"
#include "commun/texte.h"
#include "moteur/moteur.h"
#include "commandes/application_donnees.h"
#include "donnees/chargement.h"
#include "donnees/copies_de_cote.h"
#include "donnees/ecriture_donnees.h"
#include "donnees/lecture_donnees.h"
#include "donnees/sauvegardes.h"

namespace donnees {

namespace {

// The backup's text, or nothing when it cannot be read as UTF-8 text.
std::optional<std::string> texte_de_sauvegarde(const std::filesystem::path& chemin) {
  commun::FichierLu lu = commun::lire_fichier(chemin);
  if (lu.etat != commun::FichierLu::Etat::Lu || !commun::utf8_valide(lu.octets)) return std::nullopt;
  return std::move(lu.octets);
}

std::optional<Donnees> document_de(std::string_view texte) {
  try {
    return lire_donnees(texte);
  } catch (const json::Erreur&) {
    return std::nullopt;
  }
}

// Copies "donnees.json", when it exists, to "donnees.avant-reprise-<seconds>.json" (a free
// name: a second restore in the same second never replaces the first copy). Answers the
// system's message on failure.
commun::EchecFichier mettre_de_cote_actuelles(const std::filesystem::path& dossier) {
  const auto chemin = dossier / NOM_FICHIER_DONNEES;
  std::error_code erreur;
  if (!std::filesystem::exists(std::filesystem::status(chemin, erreur))) return std::nullopt;
  const commun::FichierLu lu = commun::lire_fichier(chemin);
  if (lu.etat == commun::FichierLu::Etat::Illisible) return lu.erreur;
  if (lu.etat == commun::FichierLu::Etat::Absent) return std::nullopt;
  return ecrire_sous_nom_libre(dossier, debut_date("donnees.avant-reprise-", commun::secondes_unix()), ".json",
                               lu.octets)
      .echec;
}

// The room as at a start with this document, all at once: the act let go, the rhythm and the
// strobe stopped without their fades, the lamps dark, the scene, master level and volume of the
// document, no rotation, no lamp test.
void remettre_la_salle(appli::Appli& appli, const Donnees& d) {
  auto moteur = appli.moteur_salle->verrouiller();
  moteur->lacher_acte();
  moteur->arreter_rythme(moteur->maintenant());
  moteur->regler_strobe(std::nullopt);
  moteur->eteindre(true);
  // Last, as it drops the fades that stopping the rhythm and the strobe started.
  moteur->restaurer(d.scene, static_cast<double>(d.general) / 100.0, static_cast<double>(d.volume) / 100.0);
}

// The page is handed the restored document: no phone's change is laid over it.
void oublier_telephone(appli::Appli& appli) {
  auto document = appli.donnees_courantes.verrouiller();
  appli.telephone_non_vu = {};
}

}  // namespace

appli::Resultat restaurer(appli::Appli& appli, std::string_view nom) {
  // The name is exactly "donnees-DDDD-DD-DD.json": it cannot leave the backups folder.
  if (!est_une_sauvegarde(nom)) return appli::Resultat::refus("Cette copie n'existe pas.");
  const auto texte = texte_de_sauvegarde(appli.dossier_appli / DOSSIER_SAUVEGARDES / std::string(nom));
  if (!texte) return appli::Resultat::refus("Cette copie n'existe plus.");
  std::optional<Donnees> lue = document_de(*texte);
  if (!lue) return appli::Resultat::refus("Cette copie est illisible.");
  Donnees document = ecarter_fiches_invalides(std::move(*lue));

  auto ecriture = appli.ecriture_donnees.verrouiller();
  if (auto echec = mettre_de_cote_actuelles(appli.dossier_appli)) {
    return appli::Resultat::refus("Les données actuelles n'ont pas pu être mises de côté : " + *echec);
  }
  if (auto echec = ecrire_donnees(appli.dossier_appli, document)) {
    return appli::Resultat::refus("Enregistrement impossible : " + *echec);
  }
  // Whatever "donnees.json" held is now kept aside: nothing more to protect.
  appli.donnees_a_proteger.store(false);
  oublier_telephone(appli);

  appliquer_donnees(appli, document);
  remettre_la_salle(appli, document);
  *appli.ambiance_courante.verrouiller() = std::nullopt;
  return donnees_en_valeur(document);
}

}  // namespace donnees
