/*
 * Answers the screen's settings requests about paired phones and builds the router that serves the
 * phones themselves. Start-up registration places the remote's state and the phone link in the
 * application, where both are later found by type. It has to run before the commands, which throw
 * when the state is missing, and before the router is built, which comes out as none unless both
 * objects are there. Screen and phones thus act on one shared state.
 */
#include "commandes/telecommande.h"

#include <array>
#include <ctime>
#include <memory>

#include "appli/appli.h"
#include "appli/rattrapage.h"
#include "appli/application.h"
#include "commandes/telecommande_lien.h"
#include "commun/json/ecrivain_compact.h"
#include "telecommande/ordres.h"

namespace telecommande {

using appli::Appel;
using appli::Commande;
using appli::Mode;
using appli::Resultat;
using appli::repondre;

namespace {

// The local pointer ends with this call, so the returned reference counts on the application still
// holding the registered state.
Telecommande& etat_de(Appel& appel) {
  const std::shared_ptr<Telecommande> t = appel.poignee().trouver<Telecommande>();
  if (!t) throw appli::ErreurPont("state not managed for field `etat` on command `" + std::string(appel.nom()) + "`");
  return *t;
}

void ecrire_texte_ou_nul(json::EcrivainCompact& e, const std::optional<std::string>& t) {
  if (t)
    e.texte(*t);
  else
    e.nul();
}

Resultat etat(Appel& appel) { return Resultat::ecrit(ecrire_etat_telecommande(etat_de(appel).etat())); }

Resultat code(Appel& appel) {
  Telecommande& t = etat_de(appel);
  // Makes the code first and reads the state after, so this one answer already carries the new
  // code.
  t.faire_code();
  return Resultat::ecrit(ecrire_etat_telecommande(t.etat()));
}

Resultat annuler(Appel& appel) {
  etat_de(appel).annuler_code();
  return Resultat();
}

Resultat retirer(Appel& appel) {
  Telecommande& t = etat_de(appel);
  const std::string id = appel.arguments().texte("id");
  return repondre(t.retirer(id));
}

Resultat renommer(Appel& appel) {
  Telecommande& t = etat_de(appel);
  const std::string id = appel.arguments().texte("id");
  const std::string nom = appel.arguments().texte("nom");
  return repondre(t.renommer(id, nom));
}

constexpr std::array kCommandes = {
    Commande{"telecommande_etat", Mode::Synchrone, etat},
    Commande{"telecommande_code", Mode::Synchrone, code},
    Commande{"telecommande_annuler", Mode::Synchrone, annuler},
    Commande{"telecommande_retirer", Mode::Synchrone, retirer},
    Commande{"telecommande_renommer", Mode::Synchrone, renommer},
};

}  // namespace

// A missing address or code keeps its key and is written as null, so the reader finds the same
// keys in every answer.
std::string ecrire_etat_telecommande(const EtatTelecommande& e) {
  json::EcrivainCompact w;
  w.debut_objet();
  w.cle("marche");
  w.texte(e.marche);
  w.cle("adresse");
  ecrire_texte_ou_nul(w, e.adresse);
  w.cle("port");
  w.entier(e.port);
  w.cle("telephones");
  w.debut_tableau();
  for (const auto& t : e.telephones) {
    w.debut_objet();
    w.cle("id");
    w.texte(t.id);
    w.cle("nom");
    w.texte(t.nom);
    w.cle("ajoute");
    w.entier(t.ajoute);
    w.fin_objet();
  }
  w.fin_tableau();
  w.cle("code");
  ecrire_texte_ou_nul(w, e.code);
  w.cle("reste");
  w.entier(e.reste);
  w.fin_objet();
  return w.resultat();
}

void enregistrer_telecommande(appli::Application& application,
                              std::function<std::optional<std::string>()> adresse_locale, TrouverTunnel tunnel) {
  const std::shared_ptr<appli::Appli> appli = application.trouver_appli();
  // Without `Appli` there is no data folder to load from: nothing is registered here.
  if (!appli) return;
  const std::filesystem::path chemin = appli->dossier_appli / kNomFichierTelephones;
  const std::time_t maintenant = std::time(nullptr);
  // A clock that fails gives -1, which is passed on as 0.
  std::vector<Telephone> telephones = charger_telephones(chemin, maintenant > 0 ? maintenant : 0);
  application.enregistrer(std::make_shared<Telecommande>(chemin, std::move(telephones), std::move(adresse_locale)));
  // The link gets a weak pointer: the application owns the link, and a strong one back would keep
  // both alive for ever.
  application.enregistrer(creer_lien_telephone(application.weak_from_this(), std::move(tunnel)));
}

std::optional<Traitant> creer_traitant_telephone(const appli::Application& application) {
  std::shared_ptr<Telecommande> etat = application.trouver<Telecommande>();
  std::shared_ptr<LienTelephone> lien = application.trouver<LienTelephone>();
  if (!etat || !lien) return std::nullopt;
  // A change of files cut by a crash that waited for its folders is carried through first.
  std::weak_ptr<appli::Appli> appli = application.trouver_appli();
  // State and link are held for as long as the router lives, `Appli` only weakly: once it is gone
  // the catching up is skipped and the order still goes to `executer_ordre`.
  return Traitant([etat, lien, appli](const RequeteTelephone& requete) {
    if (const std::shared_ptr<appli::Appli> a = appli.lock()) appli::rattraper_changements(*a);
    return executer_ordre(*etat, *lien, requete);
  });
}

std::span<const appli::Commande> commandes_telecommande() { return kCommandes; }

}  // namespace telecommande
