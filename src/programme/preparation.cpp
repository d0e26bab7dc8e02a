// The setup routine, one call per step, in the fixed order of the start:
//   1 data folder; 2 document; 3 lamp-type library; 4-5 live engine and its settings;
//   6 box output; 7 audio output; 8 paired phones; 9 the link object for the listening and
//   phone threads; 10 listening; 11 `Appli` registered; 12-13 phone server state and pending
//   update registered; 14 phone server; 15 evening threads.
// Each step that produces something `Appli` keeps writes it into `DepartAppli`.
#include "programme/preparation.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "appli/appli.h"
#include "commandes/ecoute.h"
#include "commandes/soiree_fils.h"
#include "commandes/telecommande.h"
#include "commun/canal.h"
#include "commun/temps.h"
#include "commun/tout_ou_rien.h"
#include "donnees/chargement.h"
#include "lampes/bibliotheque_fiches.h"
#include "maj/actualiseur.h"
#include "maj/attente.h"
#include "maj/erreur_maj.h"
#include "moteur/moteur.h"
#include "moteur/moteur_partage.h"
#include "sortie/source_moteur.h"
#include "son/sortie_son.h"
#include "sortie/sortie_boitier.h"
#include "son/ecoute.h"
#include "telecommande/demarrage_telecommande.h"
#include "telecommande/nom_du_pc.h"

namespace appli {
namespace {

// Step 1: the data folder as the host located it; an empty path means it could not be.
std::optional<std::string> localiser_dossier(const std::filesystem::path& dossier,
                                             DepartAppli& depart) {
  if (dossier.empty()) return "Le dossier des données de Orvanel est introuvable.";
  depart.dossier_appli = dossier;
  return std::nullopt;
}

// Then, before anything reads the acts and evenings: a change of several of their files that a
// crash cut short is finished (the temporary files that no record names stay; one whose folders
// are not there now waits, and is carried through as soon as they are back). No act is moved
// otherwise: a piece act that no evening names stays where it is.
void remettre_en_ordre(DepartAppli& depart) {
  depart.changements_en_attente = commun::reprendre_changements(depart.dossier_appli).changements_en_attente > 0;
}

// Step 2: the document read from "donnees.json", or the default one; the day's backup and the
// files set aside are made there. Never stops the start.
void charger_document(DepartAppli& depart) {
  donnees::DocumentCharge charge = donnees::charger_donnees(depart.dossier_appli);
  depart.donnees = std::move(charge.donnees);
  depart.donnees_a_proteger = charge.fichier_a_proteger;
}

// Step 3: the lamp-type library, built-in types first, then the document's own.
void construire_bibliotheque(DepartAppli& depart) {
  depart.bibliotheque =
      std::make_shared<const lampes::BibliothequeFiches>(lampes::construire_bibliotheque(depart.donnees.profils));
}

// Step 4: the live engine for the document's lamps, dark, with the document's scene and master
// level; shared between `Appli` and the box output, which also takes from the document its
// serial speed and whether it holds any lamp.
void construire_moteur(DepartAppli& depart) {
  const donnees::Donnees& d = depart.donnees;
  depart.moteur_salle = std::make_shared<moteur::MoteurPartage>(
      moteur::creer_moteur(d.lampes, *depart.bibliotheque, d.scene, static_cast<double>(d.general) / 100.0));
  depart.source_trames = std::make_shared<sortie::SourceMoteur>(depart.moteur_salle);
  depart.vitesse_boitier = d.vitesseBoitier;
  depart.a_des_lampes = !d.lampes.empty() || !d.lampesRetirees.empty();
}

// Step 5: the engine's settings from the document, each under the engine's lock in turn.
void regler_moteur(DepartAppli& depart) {
  const donnees::Donnees& d = depart.donnees;
  depart.moteur_salle->verrouiller()->regler_volume(static_cast<double>(d.volume) / 100.0);
  depart.moteur_salle->verrouiller()->marquer_canaux_retires(d.lampesRetirees, *depart.bibliotheque);
  depart.moteur_salle->verrouiller()->remplacer_allures(d.allures);
}

// Step 6: the box output, fed by the engine. The Art-Net socket listens on the address that
// FELTANES_ECOUTE gives (every interface when it is absent). A core given no serial ports or
// no network (tests of other parts) goes without a box output.
std::optional<std::string> demarrer_sortie_boitier(const ServicesPlateforme& services, DepartAppli& depart) {
  if (!depart.source_trames || !services.ports_serie || !services.reseau_udp) return std::nullopt;
  sortie::ReglageArtnet reglage;
  reglage.adresseEcoute = sortie::lire_adresse_ecoute(std::getenv("FELTANES_ECOUTE"));
  try {
    depart.sortie_boitier = sortie::demarrer_sortie(depart.source_trames, depart.vitesse_boitier, depart.dossier_appli,
                                                    depart.a_des_lampes, reglage,
                                                    {services.ports_serie, services.reseau_udp, services.adresse_locale,
                                                     services.temps_reel, services.secours});
  } catch (const sortie::ErreurFilSortie& e) {
    return e.what();
  }
  return std::nullopt;
}

// Step 7: the audio output, opened and held by the thread "sortie-son". The setup waits for
// it at most 5 s (a hung sound server must not block the start); without sound the program
// still starts, and every music opening then fails with the link's text.
void demarrer_sortie_son(const ServicesPlateforme& services, DepartAppli& depart) {
  depart.lien_sortie_son = son::demarrer_sortie_son(services.audio);
}

// Step 10: the listening thread "ecoute-son" with its order channel, an empty published
// status and the link around the application handle; `Appli` keeps a sending end and the
// status. A thread that cannot be made leaves the channel without a receiver: the rhythm
// commands then answer that listening no longer responds.
void demarrer_ecoute(Application& application, const ServicesPlateforme& services, DepartAppli& depart) {
  auto [envoi, reception] = commun::canal<son::OrdreEcoute>();
  depart.etat_ecoute = std::make_shared<son::EtatEcoutePartage>();
  depart.envoi_ecoute = envoi;
  son::DepartEcoute d{std::move(reception),
                      std::move(envoi),
                      son::creer_lien_ecoute(application.weak_from_this()),
                      depart.etat_ecoute,
                      services.capture,
                      commun::secondes_monotones,
                      [](std::string_view ligne) {
                        std::fwrite(ligne.data(), 1, ligne.size(), stderr);
                        std::fflush(stderr);
                      },
                      services.temps_reel};
  try {
    son::lancer_fil_ecoute(std::move(d));
  } catch (const std::system_error&) {
  }
}

// Step 11: `Appli` assembled from the earlier steps and registered; a second registration
// keeps the first.
void enregistrer_appli(Application& application, DepartAppli depart) {
  application.enregistrer(std::make_shared<Appli>(std::move(depart)));
}

// The running program's file with every link resolved; empty when the system cannot say.
std::filesystem::path executable_courant() {
  std::error_code erreur;
  return std::filesystem::read_symlink("/proc/self/exe", erreur);
}

// Step 13: the pending update, registered empty (a registered one is kept), and the updater
// from its entry of the plug-in settings, read once; refused settings stop the start. A core
// given no plug-in settings (tests of other parts) goes without an updater.
std::optional<std::string> preparer_maj(Application& application, const config::ReglagesGreffons& greffons,
                                        const ServicesPlateforme& services) {
  application.enregistrer(std::make_shared<maj::Attente>());
  const auto entree = greffons.find("updater");
  if (entree == greffons.end()) return std::nullopt;
  maj::ReglagesMaj reglages;
  try {
    reglages = maj::lire_reglages_maj(entree->second);
  } catch (const maj::ErreurMaj& e) {
    return e.what();
  }
  application.enregistrer(std::make_shared<maj::Actualiseur>(
      std::move(reglages), *maj::lire_version(ORVANEL_VERSION), services.client_https, executable_courant()));
  return std::nullopt;
}

// Step 14: the phone server on FELTANES_ECOUTE's host (every interface when it is absent),
// with its discovery, answering through the order router over the remote-control state and
// the phone link registered before; its running text goes to that state for the settings page.
// A core given no phone sockets (tests of other parts) goes without a phone server.
void demarrer_serveur_telephones(Application& application, const ServicesPlateforme& services) {
  if (!services.reseau_telephones) return;
  std::optional<telecommande::Traitant> routeur = telecommande::creer_traitant_telephone(application);
  if (!routeur) return;
  const std::shared_ptr<telecommande::Telecommande> etat = application.trouver<telecommande::Telecommande>();
  telecommande::DepartTelecommande depart;
  depart.hote = telecommande::hote_ecoute(std::getenv("FELTANES_ECOUTE"));
  depart.nom_pc = telecommande::nom_du_pc();
  depart.traitant = std::move(*routeur);
  depart.noter_marche = [etat](std::string marche) { etat->poser_marche(std::move(marche)); };
  telecommande::demarrer_telecommande(*services.reseau_telephones, std::move(depart));
}

// Step 15: the evening threads "enchainement" and "preparation", detached and never stopped;
// each finds `Appli` through the handle at every pass. A thread that cannot be made leaves the
// evenings without it.
// An application that no shared handle owns (a test's own) gets no threads: they could not
// keep it alive.
void demarrer_fils_soiree(Application& application) {
  const std::shared_ptr<Application> poignee = application.weak_from_this().lock();
  if (!poignee) return;
  try {
    soiree::lancer_fils_soiree(poignee);
  } catch (const std::system_error&) {
  }
}

}  // namespace

std::optional<std::string> preparer_appli(Application& application,
                                          const std::filesystem::path& dossier_donnees,
                                          const ServicesPlateforme& services,
                                          const config::ReglagesGreffons& greffons) {
  DepartAppli depart;
  if (auto erreur = localiser_dossier(dossier_donnees, depart)) return erreur;
  remettre_en_ordre(depart);
  charger_document(depart);
  construire_bibliotheque(depart);
  construire_moteur(depart);
  regler_moteur(depart);
  if (auto erreur = demarrer_sortie_boitier(services, depart)) return erreur;
  demarrer_sortie_son(services, depart);
  demarrer_ecoute(application, services, depart);
  enregistrer_appli(application, std::move(depart));
  telecommande::enregistrer_telecommande(application, services.adresse_locale, services.chercher_tunnel);
  if (auto erreur = preparer_maj(application, greffons, services)) return erreur;
  demarrer_serveur_telephones(application, services);
  demarrer_fils_soiree(application);
  return std::nullopt;
}

}  // namespace appli
