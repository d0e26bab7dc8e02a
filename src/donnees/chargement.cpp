// The load at start: read, check, back up, and keep aside what cannot be used.
#include "donnees/chargement.h"

#include <optional>
#include <system_error>

#include "commun/fichiers.h"
#include "commun/json/valeur.h"
#include "commun/temps.h"
#include "commun/texte.h"
#include "donnees/copies_de_cote.h"
#include "donnees/ecriture_donnees.h"
#include "donnees/lecture_donnees.h"
#include "donnees/sauvegardes.h"
#include "lampes/controle_fiche.h"

namespace donnees {

namespace {

// The document of the bytes read, or nothing when they are not UTF-8 text or not a document.
std::optional<Donnees> document_lisible(const commun::FichierLu& lu) {
  if (lu.etat != commun::FichierLu::Etat::Lu || !commun::utf8_valide(lu.octets)) return std::nullopt;
  try {
    return lire_donnees(lu.octets);
  } catch (const json::Erreur&) {
    return std::nullopt;
  }
}

// The first document read on a UTC day is kept, byte for byte, in "sauvegardes"; a backup
// already made that day is left as it is. Failures are ignored: the start goes on.
void sauvegarder_du_jour(const std::filesystem::path& dossier, std::string_view texte) {
  const auto dossier_sauvegardes = dossier / DOSSIER_SAUVEGARDES;
  const auto chemin = dossier_sauvegardes / nom_sauvegarde(commun::date_du_jour());
  std::error_code erreur;
  if (std::filesystem::exists(std::filesystem::symlink_status(chemin, erreur))) return;
  commun::creer_dossiers(dossier_sauvegardes);
  ecrire_sans_remplacer(chemin, texte);
}

}  // namespace

DocumentCharge charger_donnees(const std::filesystem::path& dossier) {
  DocumentCharge charge{donnees_par_defaut(), false};
  const commun::FichierLu lu = commun::lire_fichier(dossier / NOM_FICHIER_DONNEES);
  if (lu.etat == commun::FichierLu::Etat::Absent) return charge;

  std::optional<Donnees> lue = document_lisible(lu);
  if (!lue) {
    // Not a document, not UTF-8 text, or not readable at all: kept aside, never replaced unread.
    if (mettre_de_cote_illisible(dossier, commun::secondes_unix())) charge.fichier_a_proteger = true;
    return charge;
  }

  sauvegarder_du_jour(dossier, lu.octets);
  const std::size_t fiches_lues = lue->profils.size();
  charge.donnees = ecarter_fiches_invalides(std::move(*lue));
  if (charge.donnees.profils.size() != fiches_lues) {
    ecrire_sous_nom_libre(dossier, debut_date("donnees.fiches-ecartees-", commun::secondes_unix()), ".json",
                          lu.octets);
  }
  return charge;
}

Donnees ecarter_fiches_invalides(Donnees d) {
  d.profils = lampes::garder_fiches_valables(std::move(d.profils));
  elaguer_plan(d);
  return d;
}

void elaguer_plan(Donnees& d) { lampes::elaguer_plan(d.plan, d.lampes, d.lampesRetirees); }

}  // namespace donnees
