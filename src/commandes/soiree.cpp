// Bodies of the evenings' commands: arguments read, the operation run, the answer written
// (records keep their keys in declaration order).
#include "commandes/soiree.h"

#include <array>

#include "appli/appli.h"
#include "commandes/analyse.h"
#include "commandes/soiree_edition.h"
#include "commandes/soiree_jeu.h"
#include "commun/json/ecrivain_compact.h"
#include "soiree/fichier_soiree.h"

namespace soiree {
namespace {

using appli::Appel;
using appli::Commande;
using appli::Mode;
using appli::Resultat;

// Connects the evenings' operations to the command table. Most handlers read their arguments by
// name, run one operation and pass its result to an overload of `repondre`, which turns a sentence
// into a refusal and a success into written JSON. Adding pieces is the one command handed to
// blocking work; the others run synchronously. The table at the end ties each command name to its
// handler and mode.
Resultat repondre(VueOuErreur r) {
  if (auto* refus = std::get_if<std::string>(&r)) return Resultat::refus(std::move(*refus));
  return Resultat::ecrit(repondre_soiree_ouverte(std::get<SoireeOuverte>(r)));
}

// The variant's type selects this overload, for operations that answer an open act instead of an
// evening.
Resultat repondre(ActeOuErreur r) {
  if (auto* refus = std::get_if<std::string>(&r)) return Resultat::refus(std::move(*refus));
  return Resultat::ecrit(spectacle::repondre_acte_ouvert(std::get<spectacle::ActeOuvert>(r)));
}

// Writes a summary of each evening, not its pieces, in the order received; no evenings give an
// empty array.
std::string texte_soirees(const std::vector<Soiree>& soirees) {
  json::EcrivainCompact e;
  e.debut_tableau();
  for (const Soiree& s : soirees) {
    const SoireeVue v = vue_de_soiree(s);
    e.debut_objet();
    e.cle("id");
    e.texte(v.id);
    e.cle("nom");
    e.texte(v.nom);
    e.cle("morceaux");
    e.entier(v.morceaux);
    e.cle("duree");
    e.f64(v.duree);
    e.fin_objet();
  }
  e.fin_tableau();
  return e.resultat();
}

Resultat soirees(Appel& appel) {
  const ListeSoirees liste = lister_soirees(appel.appli().dossier_appli);
  // A notice does not fail the command: it leaves as an event and the list is still answered.
  if (liste.avis) appel.poignee().emettre("soiree", {{"quoi", "avis"}, {"texte", *liste.avis}});
  return Resultat::ecrit(texte_soirees(liste.soirees));
}

Resultat creer(Appel& appel) {
  appli::Appli& appli = appel.appli();
  return repondre(creer_soiree(appli, appel.arguments().texte("nom")));
}

Resultat lire(Appel& appel) {
  appli::Appli& appli = appel.appli();
  return repondre(lire_soiree(appli, appel.arguments().texte("id")));
}

Resultat modifier(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const ModifSoiree m = appel.arguments().record("soiree", lire_modif_soiree);
  return repondre(modifier_soiree(appli, m));
}

Resultat retirer(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::string id = appel.arguments().texte("id");
  const std::string acte = appel.arguments().texte("acte");
  return repondre(retirer_morceau(appli, id, acte));
}

Resultat synchro(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::string id = appel.arguments().texte("id");
  // An absent list means all the pieces, which differs from an empty list, which names none.
  // `retouches` decides whether pieces marked as retouched are redone too.
  const std::optional<std::vector<std::string>> actes = appel.arguments().textes_optionnels("actes");
  const bool retouches = appel.arguments().drapeau("retouches");
  return repondre(refaire_synchro(appli, id, actes, retouches));
}

Resultat ajouter(Appel& appel) {
  std::string id = appel.arguments().texte("id");
  std::vector<std::string> musiques = appel.arguments().textes("musiques");
  const std::optional<std::int64_t> apres = appel.arguments().entier_signe_optionnel("apres");
  // The work owns its arguments and a copy of the handle, so it does not refer to this function's
  // locals. The operation finds the application again through that handle.
  auto issue = appel.bloquer([application = appel.copie_poignee(), id = std::move(id),
                              musiques = std::move(musiques), apres] {
    return ajouter_morceaux(*application, id, musiques, apres);
  });
  // A failure of the work itself is told apart from a refusal, which the operation returns as an
  // ordinary value and `repondre` handles.
  if (!issue.reussi())
    return Resultat::refus(echec_enregistrement_soiree(analyse::sur_une_ligne(issue.cause)));
  return repondre(std::move(*issue.valeur));
}

Resultat jouer(Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::string id = appel.arguments().texte("id");
  const std::uint64_t rang = appel.arguments().compte("rang");
  const bool lecture = appel.arguments().drapeau("lecture");
  return repondre(jouer_soiree(appli, appel.poignee(), id, rang, lecture));
}

Resultat suivant(Appel& appel) {
  appli::Appli& appli = appel.appli();
  return repondre(morceau_suivant(appli, appel.poignee()));
}

Resultat precedent(Appel& appel) {
  appli::Appli& appli = appel.appli();
  return repondre(morceau_precedent(appli, appel.poignee()));
}

Resultat corbeille(Appel& appel) {
  appli::Appli& appli = appel.appli();
  if (auto refus = soiree_a_la_corbeille(appli, appel.arguments().texte("id"))) return Resultat::refus(std::move(*refus));
  // The evening is no longer there to show, so success carries no view.
  return Resultat();
}

constexpr std::array kCommandes = {
    Commande{"soirees", Mode::Synchrone, soirees},
    Commande{"creer_soiree", Mode::Synchrone, creer},
    Commande{"lire_soiree", Mode::Synchrone, lire},
    Commande{"modifier_soiree", Mode::Synchrone, modifier},
    Commande{"soiree_retirer", Mode::Synchrone, retirer},
    Commande{"soiree_synchro", Mode::Synchrone, synchro},
    Commande{"soiree_ajouter", Mode::AsynchroneBloquant, ajouter},
    Commande{"soiree_jouer", Mode::Synchrone, jouer},
    Commande{"soiree_suivant", Mode::Synchrone, suivant},
    Commande{"soiree_precedent", Mode::Synchrone, precedent},
    Commande{"soiree_a_la_corbeille", Mode::Synchrone, corbeille},
};

}  // namespace

// The span views a table with static storage, so it stays valid without a copy.
std::span<const appli::Commande> commandes_soiree() { return kCommandes; }

}  // namespace soiree
