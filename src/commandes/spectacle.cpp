// Bodies of the show's commands: arguments read, the operation run, the answer written (the
// records keep their keys in declaration order).
#include "commandes/spectacle.h"

#include <array>
#include <optional>
#include <set>
#include <string>

#include "appli/abandon_attente.h"
#include "appli/appli.h"
#include "appli/noms_en_attente.h"
#include "appli/rattrapage.h"
#include "commandes/soiree_edition.h"
#include "commandes/soiree_jeu.h"
#include "commandes/spectacle_edition.h"
#include "commandes/spectacle_jeu.h"
#include "commun/json/ecrivain_compact.h"
#include "commun/temps.h"
#include "commun/texte.h"
#include "commun/tout_ou_rien.h"
#include "moteur/reglage_json.h"
#include "soiree/soiree.h"
#include "son/dossier_musiques.h"
#include "son/musique.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/fichier_acte.h"

namespace spectacle {
namespace {

using appli::Appel;
using appli::Commande;
using appli::Mode;
using appli::Resultat;
using appli::repondre;

Resultat repondre(std::variant<ActeOuvert, std::string> r) {
  if (auto* refus = std::get_if<std::string>(&r)) return Resultat::refus(std::move(*refus));
  return Resultat::ecrit(repondre_acte_ouvert(std::get<ActeOuvert>(r)));
}

Resultat actes(Appel& appel) { return Resultat::ecrit(resumes_actes(lister_actes(appel.appli().dossier_appli))); }

constexpr const char* kActeOuSoiree = "Donnez soit un acte, soit une soirée.";
constexpr const char* kActeIntrouvable = "Cet acte est introuvable.";

// The members "actes" and "soirees": the ids in byte order.
void ecrire_ids(json::EcrivainCompact& e, const std::set<std::string>& actes, const std::set<std::string>& soirees) {
  for (const auto& [cle, ids] : {std::pair("actes", &actes), std::pair("soirees", &soirees)}) {
    e.cle(cle);
    e.debut_tableau();
    for (const std::string& id : *ids) e.texte(id);
    e.fin_tableau();
  }
}

// The ids of the acts and of the evenings whose files a change kept waiting for its folders
// names: {"actes": [...], "soirees": [...]}, for the lists to mark them.
Resultat en_attente(Appel& appel) {
  appli::Appli& appli = appel.appli();
  json::EcrivainCompact e;
  e.debut_objet();
  ecrire_ids(e, appli::actes_en_attente(appli), appli::soirees_en_attente(appli));
  e.fin_objet();
  return Resultat::ecrit(std::move(e).rendre());
}

// Of those, the ids named by a change that a disk which is there refused at its last try, each
// with the system's message: {"actes": {id: message}, "soirees": {id: message}}, for the marks
// to say why they wait.
Resultat refus_en_attente(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::map<std::string, std::string> actes = appli::actes_refuses(appli), soirees = appli::soirees_refusees(appli);
  json::EcrivainCompact e;
  e.debut_objet();
  for (const auto& [cle, causes] : {std::pair("actes", &actes), std::pair("soirees", &soirees)}) {
    e.cle(cle);
    e.debut_objet();
    for (const auto& [id, cause] : *causes) {
      e.cle(id);
      e.texte(cause);
    }
    e.fin_objet();
  }
  e.fin_objet();
  return Resultat::ecrit(std::move(e).rendre());
}

// The user gives up the changes kept waiting that name the act `acte`, or the evening
// `soiree` (exactly one of them): their records are set aside, nothing moved.
// {"changements": <records set aside>, "actes": [...], "soirees": [...]}, the ids they named.
Resultat abandonner_attente(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::optional<std::string> acte = appel.arguments().texte_optionnel("acte");
  const std::optional<std::string> soiree = appel.arguments().texte_optionnel("soiree");
  if (acte.has_value() == soiree.has_value()) return Resultat::refus(kActeOuSoiree);
  if (acte && !est_un_identifiant(*acte)) return Resultat::refus(kActeIntrouvable);
  if (soiree && !soiree::est_un_id_de_soiree(*soiree)) return Resultat::refus(soiree::kSoireeIntrouvable);
  const commun::ChangementsEnAttente::Abandon abandon =
      appli::abandonner_attente(appli, acte ? appli::noms_de_l_acte(*acte) : appli::noms_de_la_soiree(*soiree));
  json::EcrivainCompact e;
  e.debut_objet();
  e.cle("changements");
  e.entier(abandon.changements);
  ecrire_ids(e, abandon.actes, abandon.soirees);
  e.fin_objet();
  return Resultat::ecrit(std::move(e).rendre());
}

Resultat creer_acte(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::string nom = commun::couper_texte(appel.arguments().texte("nom"), 60);
  const std::string musique = appel.arguments().texte("musique");
  if (nom.empty()) return Resultat::refus("Donnez un nom à l'acte.");
  son::OuEchec<std::filesystem::path> chemin = son::chemin_de_musique(appli.dossier_appli, musique);
  if (const std::string* refus = son::texte_echec(chemin)) return Resultat::refus(*refus);
  son::OuEchec<std::optional<double>> duree = son::duree_musique(std::get<std::filesystem::path>(chemin));
  if (const std::string* refus = son::texte_echec(duree)) return Resultat::refus(*refus);
  const auto edition = appli::verrouiller_fichiers(appli);
  Acte acte;
  acte.id = nouvel_id_acte(appli.dossier_appli, "perso", commun::secondes_unix(), appli::actes_en_attente(appli));
  acte.nom = nom;
  acte.musique = musique;
  acte.duree = std::get<std::optional<double>>(duree).value_or(0.0);
  acte.aLaMain = true;
  if (auto echec = ecrire_acte(appli.dossier_appli, acte)) return Resultat::refus(std::move(*echec));
  appli::monter_revision(appli);
  return Resultat::ecrit(resume_acte(acte));
}

// Moves the act to the trash, first closing it when it is the one open (the engine drops it).
// Once the act is found the revision counts, whether the move succeeds or not.
Resultat acte_a_la_corbeille(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::string id = appel.arguments().texte("id");
  std::variant<Acte, std::string> trouve = trouver_acte_a_la_main(appli.dossier_appli, id);
  if (auto* refus = std::get_if<std::string>(&trouve)) return Resultat::refus(std::move(*refus));
  const auto edition = appli::verrouiller_fichiers(appli);
  if (auto refus = soiree::refus_en_attente(appli, id, true)) return Resultat::refus(std::move(*refus));
  if (est_un_morceau(id)) {
    const auto en_cours = soiree::soiree_en_cours(appli);
    if (en_cours && en_cours->acte == id) lacher_soiree(appli);
  }
  std::unique_ptr<appli::ActeEnJeu> ferme;  // released once the slot is unlocked
  {
    auto slot = appli.acte_en_jeu.verrouiller();
    if (*slot && (*slot)->id() == id) {
      ferme = std::move(*slot);
      appli.moteur_salle->verrouiller()->poser_acte(nullptr);
    }
  }
  appli::monter_revision(appli);
  // One change of files: the act and its lanes go to the trash, and the evening that held the
  // act is written without it. A crash in the middle is finished when the program next starts; a
  // move the disk does not take after the first keeps the change waiting until it does.
  commun::ToutOuRien changement = appli::changement_de_fichiers(appli);
  if (auto refus = prevoir_rangement_acte(changement, appli.dossier_appli, id, commun::secondes_unix()))
    return Resultat::refus(std::move(*refus));
  std::optional<soiree::Soiree> sans_morceau;
  if (est_un_morceau(id))
    if (auto refus = soiree::prevoir_retrait_des_soirees(appli, changement, id, sans_morceau))
      return Resultat::refus(std::move(*refus));
  if (auto echec = changement.valider())
    return Resultat::refus(echec->garde ? changement_garde_acte(echec->cause) : echec_rangement_acte(echec->cause));
  if (sans_morceau) soiree::rafraichir_soiree_jouee(appli, *sans_morceau);
  return Resultat();
}

Resultat modifier(Appel& appel) {
  Modification m = appel.arguments().record("acte", lire_modification);
  return repondre(modifier_acte(appel.appli(), std::move(m)));
}

Resultat essayer(Appel& appel) {
  const Modification m = appel.arguments().record("acte", lire_modification);
  return repondre(essayer_acte(appel.appli(), m));
}

Resultat ouvrir_acte(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::string id = appel.arguments().texte("id");
  lacher_soiree(appli);
  return repondre(installer_acte(appli, id));
}

// Play or pause for the act that is open; playing an evening that ran to its end begins it anew.
Resultat lecture(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const bool joue = appel.arguments().drapeau("joue");
  if (joue) {
    soiree::Relance relance = soiree::relancer_soiree_finie(appli, appel.poignee());
    if (relance.suite == soiree::Relance::Suite::echec) return Resultat::refus(std::move(relance.phrase));
    if (relance.suite == soiree::Relance::Suite::faite) return Resultat();
  }
  return repondre(lecture_acte(appli, joue));
}

Resultat arret(Appel& appel) {
  arreter_acte(appel.appli());
  return Resultat();
}

Resultat aller_a(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const double position = appel.arguments().reel("position");
  return repondre(aller_a_position(appli, position));
}

Resultat suivre(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::string id = appel.arguments().texte("id");
  return repondre(suivre_acte(appli, id));
}

Resultat ajouter_repere(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const appli::Arguments& a = appel.arguments();
  std::string id = a.texte("id");
  std::string nom = a.texte("nom");
  moteur::Scene scene = a.record("scene", moteur::lire_scene);
  const double fondu = a.reel("fondu");
  return repondre(poser_repere(appli, id, std::move(nom), std::move(scene), fondu));
}

constexpr std::array kCommandes = {
    Commande{"actes", Mode::Synchrone, actes},
    Commande{"en_attente", Mode::Synchrone, en_attente},
    Commande{"refus_en_attente", Mode::Synchrone, refus_en_attente},
    Commande{"abandonner_attente", Mode::Synchrone, abandonner_attente},
    Commande{"creer_acte", Mode::Synchrone, creer_acte},
    Commande{"acte_a_la_corbeille", Mode::Synchrone, acte_a_la_corbeille},
    Commande{"modifier_acte", Mode::Synchrone, modifier},
    Commande{"essayer_acte", Mode::Synchrone, essayer},
    Commande{"ouvrir_acte", Mode::Synchrone, ouvrir_acte},
    Commande{"lecture", Mode::Synchrone, lecture},
    Commande{"arret", Mode::Synchrone, arret},
    Commande{"aller_a", Mode::Synchrone, aller_a},
    Commande{"suivre_acte", Mode::Synchrone, suivre},
    Commande{"ajouter_repere", Mode::Synchrone, ajouter_repere},
};

}  // namespace

std::span<const appli::Commande> commandes_spectacle() { return kCommandes; }

}  // namespace spectacle
