// Changing a hand-made act, and trying a change on the lamps.
#include "commandes/spectacle_edition.h"

#include "appli/appli.h"
#include "appli/noms_en_attente.h"
#include "appli/rattrapage.h"
#include "commun/tout_ou_rien.h"
#include "commandes/soiree_edition.h"
#include "commandes/soiree_jeu.h"
#include "commandes/spectacle_jeu.h"
#include "spectacle/acte_joue.h"
#include "spectacle/acte_prepare.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/edition.h"

namespace spectacle {

namespace {

// The lock lasts until this function returns, so the caller goes on to decide and save without
// holding the slot.
std::optional<VoiesOuvertes> voies_si_ouvert(appli::Appli& appli, const std::string& id) {
  auto slot = appli.acte_en_jeu.verrouiller();
  const ActePrepare* p = ouvert(*slot);
  if (p == nullptr || p->acte.id != id) return std::nullopt;
  return VoiesOuvertes{p->voies, p->etatPistes};
}

// The open act takes the change and the engine its content. Gives the open act's length when
// it is open. `remplaces` keeps what was replaced, to be released after the locks.
std::optional<double> changer_acte_ouvert(appli::Appli& appli, const Changement& c, const ContenuPartage& contenu,
                                          std::vector<ContenuPartage>& remplaces) {
  auto slot = appli.acte_en_jeu.verrouiller();
  ActePrepare* p = ouvert(*slot);
  if (p == nullptr || p->acte.id != c.acte.id) return std::nullopt;
  // The open act's own length outlasts the copy: if it stands at 180 and the changed act carries
  // 0, the copy writes 0, the next line puts 180 back, and the caller shows the screen 180.
  const double duree = p->acte.duree;
  p->acte = copier_acte(c.acte);
  p->acte.duree = duree;
  p->voies = c.voies;
  p->etatPistes = c.etat;
  // The old content moves into `remplaces`, which belongs to the caller, so dropping it here
  // cannot free it while the slot is locked.
  remplaces.push_back(std::exchange(p->contenu, contenu));
  // The engine is locked second, with the slot still held, and only for this statement; taking the
  // two the other way round would break the lock order.
  remplaces.push_back(remplacer_contenu_acte(*appli.moteur_salle->verrouiller(), contenu));
  return duree;
}

void changer_repetition(appli::Appli& appli, const Changement& c, const ContenuPartage& contenu) {
  auto repetition = appli.repetition.verrouiller();
  if (*repetition && (*repetition)->id_acte() == c.acte.id) (*repetition)->acte_modifie(c.acte.nom, contenu);
}

void changer_soiree(appli::Appli& appli, const Changement& c, const ContenuPartage& contenu) {
  auto soiree = appli.soiree_en_jeu.verrouiller();
  // No id is compared here: whichever evening is in play receives the change, and the caller has
  // already kept out acts that are not pieces.
  if (*soiree) (*soiree)->acte_modifie(c.acte, c.voies, c.etat, contenu);
}

}  // namespace

std::variant<ActeOuvert, std::string> appliquer_modification(appli::Appli& appli, const Acte& acte, Modification m) {
  return appliquer_retouche(appli, acte, std::move(m), false);
}

std::variant<ActeOuvert, std::string> appliquer_retouche(appli::Appli& appli, const Acte& acte, Modification m,
                                                         bool retouche) {
  // Asked before anything is read or written, so a refusal leaves both files and memory as they
  // were.
  if (auto refus = soiree::refus_en_attente(appli, acte.id, retouche)) return std::move(*refus);
  const PistesLues fichier = lire_pistes(appli.dossier_appli, acte.id);
  std::optional<VoiesOuvertes> ouvertes;
  // The slot is locked only when the state read from the lanes file calls for the open act's
  // lanes; otherwise `ouvertes` stays empty.
  if (voies_ouvertes_en_vigueur(fichier.etat)) ouvertes = voies_si_ouvert(appli, acte.id);
  std::variant<Changement, std::string> decide = decider_changement(acte, std::move(m), fichier, std::move(ouvertes));
  if (auto* refus = std::get_if<std::string>(&decide)) return std::move(*refus);
  Changement& c = std::get<Changement>(decide);
  commun::ToutOuRien changement = appli::changement_de_fichiers(appli);
  // Declared outside the lambda that captures it by reference, because it is read again once the
  // files are saved, to refresh the evening.
  std::optional<soiree::Soiree> marquee;
  Joindre marquer;
  if (retouche)
    marquer = [&](commun::ToutOuRien& ch) { return soiree::prevoir_marque_retouche(appli, ch, acte.id, marquee); };
  // The files come first: a failed save returns here, before the open act, the engine, the
  // rehearsal or the evening has seen the change.
  if (auto refus = enregistrer_changement(changement, appli.dossier_appli, c, fichier.compris, marquer))
    return std::move(*refus);
  if (c.renomme) appli::monter_revision(appli);

  // Built once and shared by every copy brought up to date below, so they all play the same
  // content.
  const ContenuPartage contenu = preparer_contenu_acte(c.acte.reperes, c.voies);
  std::vector<ContenuPartage> remplaces;
  const std::optional<double> duree_ouverte = changer_acte_ouvert(appli, c, contenu, remplaces);
  // Each helper frees its lock before the next one runs. That is what allows the evening to be
  // locked after the slot here, although it comes first when both are held.
  changer_repetition(appli, c, contenu);
  if (est_un_morceau(c.acte.id)) changer_soiree(appli, c, contenu);
  if (marquee) soiree::rafraichir_soiree_jouee(appli, *marquee);

  // `c.acte` is emptied here, so anything that still needs it must run above this line.
  Acte vu = std::move(c.acte);
  if (duree_ouverte) vu.duree = *duree_ouverte;
  return completer_acte_ouvert(std::move(vu), std::move(c.voies), c.etat, std::nullopt);
}

std::variant<ActeOuvert, std::string> modifier_acte(appli::Appli& appli, Modification m) {
  // Held until the return, so the act found is still the one on disk when the change is written.
  // `appliquer_retouche` does not take this lock itself.
  const auto edition = appli::verrouiller_fichiers(appli);
  std::variant<Acte, std::string> trouve = trouver_acte_a_la_main(appli.dossier_appli, m.id);
  if (auto* refus = std::get_if<std::string>(&trouve)) return std::move(*refus);
  // Worked out before `m` is moved away. A piece given new cue marks counts as edited by hand; the
  // same piece with neither marks nor lanes in the change does not.
  const bool retouche = est_un_morceau(m.id) && (m.reperes || m.voies);
  return appliquer_retouche(appli, std::get<Acte>(trouve), std::move(m), retouche);
}

std::optional<std::string> essayer_acte(appli::Appli& appli, const Modification& m) {
  ContenuPartage remplace;  // released after both locks
  auto slot = appli.acte_en_jeu.verrouiller();
  const ActePrepare* p = ouvert(*slot);
  if (p == nullptr || p->acte.id != m.id) return kOuvrirActe;
  if (!p->acte.aLaMain) return kActePrepare;
  // Only a trial that brings lanes is refused; one with cue marks alone goes on with the open
  // act's lanes. The test relies on the order of the `EtatPistes` values.
  if (m.voies && p->etatPistes >= EtatPistes::plusRecent) return refus_voies_figees(p->etatPistes);
  // Whatever the trial leaves out comes from the open act, as the engine takes marks and lanes
  // together as one content.
  std::vector<Repere> reperes = m.reperes ? *m.reperes : p->acte.reperes;
  normaliser_reperes(reperes);
  std::vector<Voie> voies = m.voies ? *m.voies : p->voies;
  if (m.voies) {
    normaliser_voies(voies);
    // The size is checked on the cleaned lanes, the ones that would be played.
    if (auto refus = verifier_taille_voies(voies)) return refus;
  }
  ContenuPartage contenu = preparer_contenu_acte(std::move(reperes), std::move(voies));
  // `p->contenu` is left alone, so the open act still holds its stored content, and that is what
  // the engine gets when the act is next handed to it.
  remplace = remplacer_contenu_acte(*appli.moteur_salle->verrouiller(), std::move(contenu));
  return std::nullopt;
}

}  // namespace spectacle
