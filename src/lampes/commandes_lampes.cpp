// The dispatcher's side of the lamp-type commands: arguments read, locks taken, then the
// bodies of commandes_fiches.h.
#include "lampes/commandes_lampes.h"

#include <array>

#include "appli/appli.h"
#include "commun/json/valeur.h"
#include "lampes/commandes_fiches.h"
#include "lampes/fiche_ecran.h"
#include "lampes/profil_json.h"

namespace lampes {

namespace {

appli::Resultat repondre_bibliotheque(appli::Appel& appel) {
  const BibliothequePartagee bibliotheque = appli::bibliotheque_courante(appel.appli());
  // The types are written in their declared key order, as the screen has always read them.
  return appli::Resultat::ecrit(ecrire_bibliotheque(*bibliotheque));
}

// Stores nothing and takes no lock of the shared state.
appli::Resultat repondre_verifier_fiche(appli::Appel& appel) {
  const Profil recu =
      appel.arguments().record("profil", [](const json::Valeur& v) { return lire_fiche(json::comme_arbre(v)); });
  FicheVerifiee verifiee = verifier_fiche(recu);
  if (!verifiee.acceptee()) return appli::Resultat::refus(std::move(verifiee.refus));
  std::string texte;
  ecrire_fiche_ecran(*verifiee.fiche, texte);
  return appli::Resultat::ecrit(std::move(texte));
}

// The document lock, then the library's (released at once), as the lock order wants.
appli::Resultat repondre_adresse_libre(appli::Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::uint64_t canaux = appel.arguments().compte("canaux");
  const std::optional<std::string> sauf = appel.arguments().texte_optionnel("sauf");
  auto document = appli.donnees_courantes.verrouiller();
  const BibliothequePartagee bibliotheque = appli::bibliotheque_courante(appli);
  return adresse_libre_en_valeur(canaux, document->lampes, document->lampesRetirees, *bibliotheque,
                                 sauf ? std::optional<std::string_view>(*sauf) : std::nullopt);
}

constexpr std::array kCommandes = {
    appli::Commande{"bibliotheque", appli::Mode::Synchrone, repondre_bibliotheque},
    appli::Commande{"verifier_fiche", appli::Mode::Synchrone, repondre_verifier_fiche},
    appli::Commande{"adresse_libre", appli::Mode::Synchrone, repondre_adresse_libre},
};

}  // namespace

std::span<const appli::Commande> commandes_lampes() { return kCommandes; }

}  // namespace lampes
