// Bodies of the update commands.
//   maj_verifier: checks (network work on the blocking pool, no lock held); on failure answers
//     the server sentence and leaves `Attente` alone; otherwise puts the result (a release or
//     nothing) in `Attente` and answers null or {"version", "notes"}.
//   maj_installer: refuses while an act (or an evening's piece) plays or the rhythm drives the
//     engine, keeping the pending release; takes the release out of `Attente` (nothing there:
//     refused); downloads, checks and puts it in place, starts the relaunch helper, then ends
//     the program through the normal exit (dark frames, exit code 0). A failure writes one line
//     "mise à jour : <cause>" on the standard error output and answers the download sentence.
#include "commandes/maj.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include "appli/appli.h"
#include "appli/garde_lampes.h"
#include "commun/json/ecrivain_compact.h"
#include "maj/actualiseur.h"
#include "maj/attente.h"
#include "maj/erreur_maj.h"
#include "maj/relance.h"

namespace maj {
namespace {

using appli::Appel;
using appli::Resultat;

// null, or {"version", "notes"} in this order.
std::string reponse_verification(const std::optional<Publication>& p) {
  json::EcrivainCompact e;
  if (!p) {
    e.nul();
    return e.resultat();
  }
  e.debut_objet();
  e.cle("version");
  e.texte(p->version.texte());
  e.cle("notes");
  if (const auto notes = notes_a_montrer(p->notes))
    e.texte(*notes);
  else
    e.nul();
  e.fin_objet();
  return e.resultat();
}

// A lock left broken by another thread: nothing is kept, nothing is taken.
void garder(Attente& attente, std::optional<Publication> p) {
  try {
    *attente.publication.verrouiller() = std::move(p);
  } catch (const commun::VerrouCasse&) {
  }
}

std::optional<Publication> prendre(Attente& attente) {
  try {
    auto garde = attente.publication.verrouiller();
    return std::exchange(*garde, std::nullopt);
  } catch (const commun::VerrouCasse&) {
    return std::nullopt;
  }
}

Resultat maj_verifier(Appel& appel) {
  const auto application = appel.copie_poignee();
  const auto actualiseur = application->trouver<Actualiseur>();
  auto issue = appel.bloquer([actualiseur]() -> std::optional<Publication> {
    if (!actualiseur) throw ErreurMaj("pas d’actualiseur");
    return actualiseur->verifier();
  });
  if (!issue.reussi()) return Resultat::refus(kServeurMuet);
  std::string reponse = reponse_verification(*issue.valeur);
  if (const auto attente = application->trouver<Attente>()) garder(*attente, std::move(*issue.valeur));
  return Resultat::ecrit(std::move(reponse));
}

// The rhythm drives the lamps (from the PC's listening or from a phone). Takes the engine's
// lock for the reading only.
bool rythme_en_marche(appli::Appli& appli) {
  return appli.moteur_salle && appli.moteur_salle->verrouiller()->rythme().has_value();
}

// Puts the release in place and starts the relaunch helper; on the helper's failure, goes
// back. The pipe's writing end is kept open on purpose until the process ends.
void installer_et_relancer(const Actualiseur& actualiseur, const Publication& p) {
  const MiseEnPlace mise = actualiseur.installer(p);
  const Relance relance = lancer_relance(mise, getpid());
  if (relance.erreur) {
    revenir(mise);
    throw ErreurMaj("le programme de relance ne démarre pas : " + *relance.erreur);
  }
  retirer_anciennes(mise);
}

Resultat maj_installer(Appel& appel) {
  appli::Appli& appli = appel.appli();
  if (appli::acte_joue(appli) || rythme_en_marche(appli)) return Resultat::refus(kLampesJouent);
  const auto application = appel.copie_poignee();
  const auto attente = application->trouver<Attente>();
  std::optional<Publication> publication = attente ? prendre(*attente) : std::nullopt;
  if (!publication) return Resultat::refus(kPlusProposee);
  const auto actualiseur = application->trouver<Actualiseur>();
  auto issue = appel.bloquer([actualiseur, p = std::move(*publication)]() {
    if (!actualiseur) throw ErreurMaj("pas d’actualiseur");
    installer_et_relancer(*actualiseur, p);
    return true;
  });
  if (!issue.reussi()) {
    std::fprintf(stderr, "mise à jour : %s\n", issue.cause.c_str());
    std::fflush(stderr);
    return Resultat::refus(kTelechargementRate);
  }
  appel.poignee().quitter(0);
  return {};
}

constexpr std::array kCommandes = {
    appli::Commande{"maj_verifier", appli::Mode::AsynchroneBloquant, maj_verifier},
    appli::Commande{"maj_installer", appli::Mode::AsynchroneBloquant, maj_installer},
};

}  // namespace

std::span<const appli::Commande> commandes_maj() { return kCommandes; }

}  // namespace maj
