// Saving the document.
#include "commandes/enregistrement.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "appli/appli.h"
#include "commun/temps.h"
#include "commandes/application_donnees.h"
#include "donnees/chargement.h"
#include "donnees/copies_de_cote.h"
#include "donnees/ecriture_donnees.h"
#include "lampes/controle_fiche.h"
#include "lampes/fiches_integrees.h"

namespace donnees {

namespace {

bool id_deja_garde(const std::vector<lampes::Profil>& gardees, const std::string& id) {
  return std::any_of(gardees.begin(), gardees.end(), [&](const lampes::Profil& p) { return p.id == id; });
}

// A "donnees.json" left unread at start is moved aside before anything replaces it; answers
// the refusal when it cannot be.
std::optional<std::string> proteger_fichier_illisible(appli::Appli& appli) {
  if (!appli.donnees_a_proteger.load()) return std::nullopt;
  const auto echec = mettre_de_cote_illisible(appli.dossier_appli, commun::secondes_unix());
  std::error_code erreur;
  // A failed move is a refusal only while something still stands at that path; with no file there,
  // nothing can be overwritten. symlink_status does not follow links, so a link whose target is
  // missing still counts as present.
  if (echec && std::filesystem::exists(std::filesystem::symlink_status(appli.dossier_appli / NOM_FICHIER_DONNEES, erreur))) {
    return "Enregistrement impossible : le fichier donnees.json, illisible au démarrage, n'a pas pu être mis de côté (" +
           *echec + ").";
  }
  // Cleared only after that check, so a refused save tries again next time, and later saves do not
  // move aside the document written by this one.
  appli.donnees_a_proteger.store(false);
  return std::nullopt;
}

}  // namespace

FichesGardees garder_fiches_du_document(std::vector<lampes::Profil> fiches) {
  FichesGardees resultat;
  for (auto& fiche : fiches) {
    lampes::FicheControlee controlee = lampes::controler_fiche(std::move(fiche));
    // One refused record refuses the whole list: those already kept are dropped and only the
    // refusal goes back.
    if (!controlee.acceptee()) return FichesGardees{{}, std::move(controlee.refus)};
    lampes::Profil& propre = *controlee.fiche;
    // Ids are compared after the check, on the record it returned. Built-in ids and repeats are
    // skipped without a refusal, and the first of two equal ids wins: a, b, a keeps the first a,
    // then b.
    if (lampes::est_fiche_integree(propre.id) || id_deja_garde(resultat.fiches, propre.id)) continue;
    resultat.fiches.push_back(std::move(propre));
  }
  return resultat;
}

// Changes the caller's document as well as writing it, so what enregistrer applies afterwards is
// exactly what went to disk.
std::optional<std::string> ecrire_document(appli::Appli& appli, Donnees& d) {
  d.version = 2;
  elaguer_plan(d);
  if (auto refus = proteger_fichier_illisible(appli)) return refus;
  if (auto echec = ecrire_donnees(appli.dossier_appli, d)) return "Enregistrement impossible : " + *echec;
  return std::nullopt;
}

appli::Resultat enregistrer(appli::Appli& appli, Donnees d, const std::optional<VusParLaPage>& vus) {
  FichesGardees gardees = garder_fiches_du_document(std::move(d.profils));
  if (gardees.refus) return appli::Resultat::refus(std::move(*gardees.refus));
  d.profils = std::move(gardees.fiches);
  // Held until the function returns, through both the write and the application, so two saves
  // cannot leave the file on one document and the memory on the other.
  auto ecriture = appli.ecriture_donnees.verrouiller();
  {
    auto document = appli.donnees_courantes.verrouiller();
    if (vus)
      oublier_vus(appli.telephone_non_vu, d, *vus);
    else
      appli.telephone_non_vu = {};
    // What the page has not seen is laid over its document before the write, so the file holds it
    // too. The document lock is then released, because appliquer_donnees takes it itself.
    poser_non_vus(appli.telephone_non_vu, d);
  }
  // A failed write returns before anything is applied: the held document and the engine keep their
  // state.
  if (auto refus = ecrire_document(appli, d)) return appli::Resultat::refus(std::move(*refus));
  appliquer_donnees(appli, std::move(d));
  return {};
}

}  // namespace donnees
