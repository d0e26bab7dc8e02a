// Bodies of the document's commands as the dispatcher calls them: arguments read first, then
// the work; each runs on the synchronous commands' thread.
#include "commandes/donnees.h"

#include <array>

#include "appli/appli.h"
#include "commun/json/valeur.h"
#include "donnees/ecriture_donnees.h"
#include "commandes/enregistrement.h"
#include "donnees/lecture_donnees.h"
#include "commandes/reprise.h"
#include "donnees/sauvegardes.h"

namespace donnees {

namespace {

// The document held in memory, as one value (not the file on disk). The page that reads it
// has every phone's change made so far.
appli::Resultat repondre_donnees(appli::Appel& appel) {
  appli::Appli& appli = appel.appli();
  auto document = appli.donnees_courantes.verrouiller();
  appli.telephone_non_vu = {};
  return donnees_en_valeur(*document);
}

// What the page took from phones ("telephone": {"general", "volume", "ambiance"}, each optional).
VusParLaPage lire_vus(const json::Valeur& v) {
  if (!v.est_objet()) throw json::Erreur("un objet est attendu");
  VusParLaPage vus;
  for (auto [cle, champ] : {std::pair{"general", &VusParLaPage::general}, std::pair{"volume", &VusParLaPage::volume}})
    if (const json::Valeur* n = v.membre(cle); n != nullptr && !n->est_nul()) {
      if (!n->est_nombre()) throw json::Erreur(std::string(cle) + " : un nombre est attendu");
      vus.*champ = static_cast<float>(n->nombre());
    }
  if (const json::Valeur* a = v.membre("ambiance"); a != nullptr && !a->est_nul()) {
    if (!a->est_texte()) throw json::Erreur("ambiance : un texte est attendu");
    vus.ambiance = a->texte;
  }
  return vus;
}

appli::Resultat repondre_enregistrer(appli::Appel& appel) {
  appli::Appli& appli = appel.appli();
  // The screen's value is read as a value tree: of two equal keys the last one counts.
  Donnees d = appel.arguments().record("donnees", [](const json::Valeur& v) {
    return lire_donnees_valeur(json::comme_arbre(v));
  });
  return enregistrer(appli, std::move(d), appel.arguments().record_optionnel("telephone", lire_vus));
}

appli::Resultat repondre_sauvegardes(appli::Appel& appel) {
  return nlohmann::json(lister_sauvegardes(appel.appli().dossier_appli));
}

appli::Resultat repondre_restaurer(appli::Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::string nom = appel.arguments().texte("nom");
  return restaurer(appli, nom);
}

constexpr std::array kCommandes = {
    appli::Commande{"donnees", appli::Mode::Synchrone, repondre_donnees},
    appli::Commande{"enregistrer", appli::Mode::Synchrone, repondre_enregistrer},
    appli::Commande{"sauvegardes", appli::Mode::Synchrone, repondre_sauvegardes},
    appli::Commande{"restaurer", appli::Mode::Synchrone, repondre_restaurer},
};

}  // namespace

std::span<const appli::Commande> commandes_donnees() { return kCommandes; }

}  // namespace donnees
