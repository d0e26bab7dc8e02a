// The command `proposer_synchro`: arguments, the act, the room's lamps under the document's
// lock, the music's analysis, the proposal on the blocking pool, the answer.
#include "commandes/synchro.h"

#include <array>
#include <variant>

#include "analyse/lampes_synchro.h"
#include "analyse/synchro.h"
#include "analyse/synchro_json.h"
#include "appli/appli.h"
#include "commandes/analyse.h"
#include "spectacle/acte.h"
#include "spectacle/dossier_actes.h"

namespace analyse {

namespace {

constexpr std::string_view SANS_LAMPES = "Déclarez d'abord vos lampes : la Synchro pose des feltanes sur elles.";

}  // namespace

// The room's lamps as the synchro sees them: the document's lock held while they are copied,
// the library's lock only while its handle is taken; both released on return.
std::vector<LampeSynchro> lampes_de_la_salle(appli::Appli& appli) {
  const auto document = appli.donnees_courantes.verrouiller();
  const lampes::BibliothequePartagee bibliotheque = appli::bibliotheque_courante(appli);
  return lampes_pour_synchro(document->lampes, *bibliotheque, document->plan, document->scene);
}

appli::Resultat proposer_synchro(appli::Appel& appel) {
  appli::Appli& appli = appel.appli();
  const std::string id = appel.arguments().texte("id");
  const ChoixSynchro choix = lire_choix_synchro(appel.arguments().valeur("choix"));
  const bool morceau = spectacle::est_un_morceau(id);

  auto acte = spectacle::trouver_acte_a_la_main(appli.dossier_appli, id);
  if (const std::string* refus = std::get_if<std::string>(&acte)) return appli::Resultat::refus(*refus);
  const std::string musique = std::move(std::get<spectacle::Acte>(acte).musique);

  std::vector<LampeSynchro> lampes = lampes_de_la_salle(appli);
  if (lampes.empty()) return appli::Resultat::refus(std::string(SANS_LAMPES));

  auto analyse = analyser_en_tache(appel, musique);
  if (const std::string* refus = son::texte_echec(analyse)) return appli::Resultat::refus(*refus);

  auto issue = appel.bloquer([analyse = std::get<Analyse>(std::move(analyse)), lampes = std::move(lampes), choix,
                              morceau] { return calculer_synchro(analyse, lampes, choix, morceau); });
  if (!issue.reussi()) return appli::Resultat::refus("Synchro interrompue (" + sur_une_ligne(issue.cause) + ")");
  if (const auto* refus = std::get_if<RefusSynchro>(&*issue.valeur)) return appli::Resultat::refus(refus->phrase);
  return appli::Resultat::ecrit(ecrire_proposition(std::get<PropositionSynchro>(*issue.valeur)));
}

std::span<const appli::Commande> commandes_synchro() {
  static constexpr std::array commandes = {
      appli::Commande{"proposer_synchro", appli::Mode::AsynchroneBloquant, proposer_synchro},
  };
  return commandes;
}

}  // namespace analyse
