// The lamp commands in the dispatcher: the lamp types (`bibliotheque`, `verifier_fiche`,
// `adresse_libre`) and the live lights (applying a scene, full light, blackout, strobe, lamp
// tests, rotations, the status snapshot, the master level, gaits, raw tests, the identify
// blink, the starting ambiances, stopping the rhythm). Arguments are read in the command
// table's order, then the bodies take the locks.
#include "commandes/lampes.h"

#include <array>

#include "appli/appli.h"
#include "commandes/apercu.h"
#include "commandes/application_scene.h"
#include "commandes/document_sans_page.h"
#include "commandes/ecoute.h"
#include "commandes/ordres_lampes.h"
#include "commandes/reglages_directs.h"
#include "commandes/rotations.h"
#include "commun/json/lecture.h"
#include "commun/json/valeur.h"
#include "lampes/commandes_fiches.h"
#include "lampes/fiche_ecran.h"
#include "lampes/profil_json.h"
#include "moteur/allure_json.h"
#include "moteur/ambiances_depart.h"
#include "moteur/reglage_json.h"

namespace lampes {
namespace {

using appli::Appel;
using appli::Resultat;
using appli::repondre;

// A command's value is read as a value tree: of two equal keys the last one counts.
moteur::Scene lire_scene_recue(const json::Valeur& v) { return moteur::lire_scene(json::comme_arbre(v)); }
moteur::Allure lire_allure_recue(const json::Valeur& v) { return moteur::lire_allure(json::comme_arbre(v)); }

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

// The page's scene: from now on it is the latest, whatever ambiance a phone launched before.
Resultat appliquer(Appel& appel) {
  appli::Appli& appli = appel.appli();
  moteur::Scene scene = appel.arguments().record("scene", lire_scene_recue);
  const double fondu = appel.arguments().reel("fondu");
  std::optional<std::string> ambiance = appel.arguments().texte_optionnel("ambiance");
  donnees::changement_de_la_page(appli, donnees::Sorte::scene, [&](donnees::Donnees&) {
    appliquer_scene(appli, std::move(scene), fondu, std::move(ambiance));
    return false;
  });
  return {};
}

Resultat plein_feu(Appel& appel) { return repondre(tout_en_plein_feu(appel.appli())); }

Resultat eteindre(Appel& appel) {
  appli::Appli& appli = appel.appli();
  eteindre_tout(appli, appel.arguments().drapeau("eteint"));
  return {};
}

Resultat strobe(Appel& appel) {
  appli::Appli& appli = appel.appli();
  return repondre(changer_strobe(appli, appel.arguments().reel_optionnel("vitesse")));
}

Resultat essai(Appel& appel) {
  appli::Appli& appli = appel.appli();
  std::optional<std::string> id = appel.arguments().texte_optionnel("id");
  std::vector<std::uint8_t> valeurs = appel.arguments().octets("valeurs");
  poser_essai(appli, std::move(id), std::move(valeurs));
  return {};
}

Resultat rotations_possibles(Appel& appel) { return lister_rotations_possibles(appel.appli()); }

Resultat rotation(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::string lampe = appel.arguments().texte("lampe");
  const std::string id = appel.arguments().texte("rotation");
  auto issue = tourner(appli, lampe, id);
  if (auto* refus = std::get_if<std::string>(&issue)) return Resultat::refus(std::move(*refus));
  return nlohmann::json(std::get<bool>(issue));
}

// The page that polls is there to save what phones change.
Resultat apercu(Appel& appel) {
  donnees::noter_page_presente(appel.appli());
  return Resultat::ecrit(ecrire_apercu(construire_apercu(appel.appli())));
}

// The page's master slider: from now on its level is the latest, whatever a phone set before. The
// document held takes it at once, as the page's save will hold it.
Resultat general(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const double valeur = appel.arguments().reel("valeur");
  const float dans_le_document = appel.arguments().record("valeur", json::lire_f32);
  donnees::changement_de_la_page(appli, donnees::Sorte::general, [&](donnees::Donnees& d) {
    regler_general(appli, valeur);
    d.general = dans_le_document;
    return true;
  });
  return {};
}

Resultat allure(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::string lampe = appel.arguments().texte("lampe");
  moteur::Allure a = appel.arguments().record("allure", lire_allure_recue);
  return repondre(poser_allure(appli, lampe, std::move(a)));
}

Resultat essai_brut(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::optional<std::uint16_t> adresse = appel.arguments().adresse_dmx("adresse");
  std::vector<std::uint8_t> valeurs = appel.arguments().octets("valeurs");
  poser_essai_brut(appli, adresse, std::move(valeurs));
  return {};
}

Resultat reperer(Appel& appel) {
  appli::Appli& appli = appel.appli();
  return repondre(lampes::reperer(appli, appel.arguments().texte_optionnel("id")));
}

// The document lock held to the end, the library lock only to copy its handle.
Resultat ambiances_de_depart(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const auto document = appli.donnees_courantes.verrouiller();
  const BibliothequePartagee bibliotheque = appli::bibliotheque_courante(appli);
  return Resultat::ecrit(
      moteur::ecrire_ambiances_de_depart(moteur::ambiances_de_depart(document->lampes, *bibliotheque)));
}

Resultat rythme_arret(Appel& appel) {
  arreter_rythme(appel.appli());
  son::arreter_ecoute(appel.appli());  // the PC gives its sound device back, whoever drove the rhythm
  return {};
}

constexpr std::array kCommandes = {
    appli::Commande{"bibliotheque", appli::Mode::Synchrone, repondre_bibliotheque},
    appli::Commande{"verifier_fiche", appli::Mode::Synchrone, repondre_verifier_fiche},
    appli::Commande{"adresse_libre", appli::Mode::Synchrone, repondre_adresse_libre},
    appli::Commande{"appliquer", appli::Mode::Synchrone, appliquer},
    appli::Commande{"plein_feu", appli::Mode::Synchrone, plein_feu},
    appli::Commande{"eteindre", appli::Mode::Synchrone, eteindre},
    appli::Commande{"strobe", appli::Mode::Synchrone, strobe},
    appli::Commande{"essai", appli::Mode::Synchrone, essai},
    appli::Commande{"rotations_possibles", appli::Mode::Synchrone, rotations_possibles},
    appli::Commande{"rotation", appli::Mode::Synchrone, rotation},
    appli::Commande{"apercu", appli::Mode::Synchrone, apercu},
    appli::Commande{"general", appli::Mode::Synchrone, general},
    appli::Commande{"allure", appli::Mode::Synchrone, allure},
    appli::Commande{"essai_brut", appli::Mode::Synchrone, essai_brut},
    appli::Commande{"reperer", appli::Mode::Synchrone, reperer},
    appli::Commande{"ambiances_de_depart", appli::Mode::Synchrone, ambiances_de_depart},
    appli::Commande{"rythme_arret", appli::Mode::Synchrone, rythme_arret},
};

}  // namespace

std::span<const appli::Commande> commandes_lampes() { return kCommandes; }

}  // namespace lampes
