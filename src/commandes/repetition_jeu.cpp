// The rehearsal in the shell, each operation as its steps in order.
#include "commandes/repetition_jeu.h"

#include <memory>
#include <vector>

#include "appli/appli.h"
#include "appli/garde_lampes.h"
#include "appli/repetition_ouverte.h"
#include "commandes/spectacle_jeu.h"
#include "son/dossier_musiques.h"
#include "son/sortie_son.h"
#include "spectacle/acte_joue.h"

namespace repetition {

namespace {

using Slot = std::unique_ptr<appli::RepetitionEnJeu>;

// The rehearsal record in the slot, or none.
Repetition* dans(const Slot& slot) { return slot ? slot->repetition() : nullptr; }

// The frame computed now and the view built from it, `avis` none.
RepetitionVue calculer_vue(Repetition& r, bool muette) {
  // `r` lives in the slot, so the caller keeps the slot's lock until the view is built.
  std::vector<moteur::EtatLampe> lampes = calculer_trame_repetition(r, muette);
  return vue_repetition(r, std::move(lampes), muette, std::nullopt);
}

// Holds copies, so the rehearsal's engine can be built without keeping the document locked.
struct Salle {
  std::vector<lampes::LampeLue> lampes, retirees;
  lampes::BibliothequePartagee bibliotheque;
};

// The document's lamps and the running library, each lock released at once.
Salle copier_salle(appli::Appli& appli) {
  Salle s;
  {
    auto document = appli.donnees_courantes.verrouiller();
    s.lampes = document->lampes;
    s.retirees = document->lampesRetirees;
  }
  s.bibliotheque = appli::bibliotheque_courante(appli);
  return s;
}

// A new engine playing the prepared act on its music, linked to nothing else.
moteur::Moteur moteur_de_repetition(const Salle& s, const spectacle::ActePrepare& p) {
  // Starts from an empty scene, not from the one the room is showing.
  moteur::Moteur m = moteur::creer_moteur(s.lampes, *s.bibliotheque, moteur::Scene{}, 1.0);
  m.marquer_canaux_retires(s.retirees, *s.bibliotheque);
  // The act receives the same music output that the rehearsal record keeps, so pausing or moving
  // that output is what the act follows.
  m.poser_acte(std::make_unique<spectacle::ActeJoue>(p.contenu, p.sortie, p.acte.fin));
  return m;
}

}  // namespace

// The engine's lock is released on return, so the answer is only a snapshot. The operations below
// call this before locking the slot, and so never wait for the engine while holding the slot.
bool rythme_en_salle(appli::Appli& appli) { return appli.moteur_salle->verrouiller()->rythme().has_value(); }

// Prepares the act and copies the room with no lock kept, then swaps the new rehearsal in under
// the act's lock followed by the slot's. A refusal at any step leaves the previous rehearsal in
// place.
std::variant<RepetitionVue, std::string> ouvrir_repetition(appli::Appli& appli, std::string_view id, double volume) {
  if (appli::acte_joue(appli)) return std::string(kSpectacleEnSalle);
  std::variant<spectacle::Preparation, std::string> preparation = spectacle::preparer_acte(appli, id);
  if (auto* refus = std::get_if<std::string>(&preparation)) return std::move(*refus);
  spectacle::Preparation& p = std::get<spectacle::Preparation>(preparation);
  const Salle salle = copier_salle(appli);

  Slot precedente;  // dropped once both slots are released: its music stops then
  RepetitionVue vue;
  {
    auto acte = appli.acte_en_jeu.verrouiller();
    // Asked again because an act may have started during the preparation. This lock is now held
    // until the rehearsal is in the slot.
    if (appli::acte_joue(*acte)) return std::string(kSpectacleEnSalle);
    const bool muette = rythme_en_salle(appli);
    auto slot = appli.repetition.verrouiller();
    precedente = std::move(*slot);
    // The old rehearsal is cut before the new music starts, so the two are not heard together.
    if (precedente) precedente->couper();
    Repetition r{moteur_de_repetition(salle, p.prepare),
                 p.prepare.contenu,
                 p.prepare.acte.id,
                 p.prepare.acte.nom,
                 p.prepare.acte.musique,
                 p.prepare.acte.fin,
                 p.prepare.acte.duree,
                 p.prepare.sortie,
                 convertir_volume(volume),
                 false};
    // The first frame is computed while the new music has not yet been released from pause.
    std::vector<moteur::EtatLampe> lampes = calculer_trame_repetition(r, muette);
    r.sortie->mettre_en_pause(false);
    // The opening's notice is given in this view only; later views carry none. The view must be
    // built before `r` is moved into the slot.
    vue = vue_repetition(r, std::move(lampes), muette, std::move(p.ouvert.avis));
    *slot = std::make_unique<appli::RepetitionOuverte>(std::move(r));
  }
  return vue;
}

// Reading the state also acts on the rehearsal: it cuts one still playing while the room plays an
// act, and pauses music that has reached the end.
std::optional<RepetitionVue> etat_repetition(appli::Appli& appli) {
  const bool salle_joue = appli::acte_joue(appli);
  const bool muette = rythme_en_salle(appli);
  auto slot = appli.repetition.verrouiller();
  Repetition* r = dans(*slot);
  if (r == nullptr) return std::nullopt;
  if (salle_joue && joue(*r->sortie)) couper(*r);
  // The music found at the act's end, or run out meanwhile, stays paused there.
  if (!r->sortie->en_pause() && au_bout(*r, r->sortie->lire_position())) r->sortie->mettre_en_pause(true);
  return calculer_vue(*r, muette);
}

std::variant<RepetitionVue, std::string> lecture_repetition(appli::Appli& appli, bool joue) {
  // Pausing needs neither the act check nor a music reload, so it works even while the room plays.
  if (!joue) {
    const bool muette = rythme_en_salle(appli);
    auto slot = appli.repetition.verrouiller();
    Repetition* r = dans(*slot);
    if (r == nullptr) return std::string(kAucuneRepetition);
    r->sortie->mettre_en_pause(true);
    return calculer_vue(*r, muette);
  }
  if (appli::acte_joue(appli)) return std::string(kSpectacleEnSalle);
  // Done before the position is read, since an exhausted output is replaced here.
  if (auto refus = recharger_musique_repetition(appli)) return std::move(*refus);
  std::shared_ptr<son::PuitsMusique> a_rembobiner;
  {
    auto slot = appli.repetition.verrouiller();
    Repetition* r = dans(*slot);
    if (r == nullptr) return std::string(kAucuneRepetition);
    // Keeps a share of the output, so the rewind below runs without the slot's lock and the output
    // survives a close meanwhile.
    if (au_bout(*r, r->sortie->lire_position())) a_rembobiner = r->sortie;
  }
  if (a_rembobiner) {
    if (auto refus = aller_a_repetition(a_rembobiner, 0)) return std::move(*refus);
  }
  // The locks were free during the reload and the rewind, so both the act and the slot are checked
  // again. The act's lock comes before the slot's, as in opening, and stays held until the music
  // runs.
  auto acte = appli.acte_en_jeu.verrouiller();
  if (appli::acte_joue(*acte)) return std::string(kSpectacleEnSalle);
  const bool muette = rythme_en_salle(appli);
  auto slot = appli.repetition.verrouiller();
  Repetition* r = dans(*slot);
  if (r == nullptr) return std::string(kAucuneRepetition);
  std::vector<moteur::EtatLampe> lampes = calculer_trame_repetition(*r, muette);
  r->sortie->mettre_en_pause(false);
  r->coupee = false;
  return vue_repetition(*r, std::move(lampes), muette, std::nullopt);
}

std::variant<RepetitionVue, std::string> aller_repetition(appli::Appli& appli, double position,
                                                          std::chrono::milliseconds delai) {
  if (auto refus = recharger_musique_repetition(appli)) return std::move(*refus);
  std::shared_ptr<son::PuitsMusique> sortie;
  double cible = 0;
  {
    auto slot = appli.repetition.verrouiller();
    Repetition* r = dans(*slot);
    if (r == nullptr) return std::string(kAucuneRepetition);
    // The target depends on the rehearsal, so it is computed under the lock; the jump itself,
    // which may last up to `delai`, is made after release.
    cible = cible_du_saut(*r, position);
    sortie = r->sortie;
  }
  if (auto refus = aller_a_repetition(std::move(sortie), cible, delai)) return std::move(*refus);
  const bool muette = rythme_en_salle(appli);
  auto slot = appli.repetition.verrouiller();
  // The slot is looked up again: the rehearsal may have been closed during the jump, and the
  // earlier pointer must not be reused.
  Repetition* r = dans(*slot);
  if (r == nullptr) return std::string(kAucuneRepetition);
  return calculer_vue(*r, muette);
}

void regler_volume_repetition(appli::Appli& appli, double valeur) {
  auto slot = appli.repetition.verrouiller();
  const double volume = convertir_volume(valeur);
  if (Repetition* r = dans(*slot)) r->volume = volume;
}

void fermer_repetition(appli::Appli& appli) {
  // Declared outside the block so that the rehearsal is destroyed after the slot's lock is
  // released. An empty slot makes this a no-op.
  Slot fermee;
  {
    auto slot = appli.repetition.verrouiller();
    fermee = std::move(*slot);
  }
}

// Replaces the music output only when it is exhausted. The act's id and file name are copied
// first, because the file is opened without the slot's lock.
std::optional<std::string> recharger_musique_repetition(appli::Appli& appli) {
  std::string id, musique;
  {
    auto slot = appli.repetition.verrouiller();
    Repetition* r = dans(*slot);
    if (r == nullptr) return kAucuneRepetition;
    if (!epuisee(*r->sortie)) return std::nullopt;
    id = r->id_acte;
    musique = r->musique;
  }
  son::OuEchec<son::MusiqueOuverte> ouverte =
      son::ouvrir_sortie_musique(appli.lien_sortie_son, son::dossier_musiques(appli.dossier_appli) / musique);
  if (const std::string* refus = son::texte_echec(ouverte)) return *refus;
  std::shared_ptr<son::PuitsMusique> nouvelle = std::get<son::MusiqueOuverte>(ouverte).puits;
  auto slot = appli.repetition.verrouiller();
  Repetition* r = dans(*slot);
  if (r == nullptr) return kAucuneRepetition;
  // Another act may have been opened, or another call may have reloaded the music, while the file
  // was being opened. In either case the new output is dropped and the call still succeeds.
  if (r->id_acte == id && epuisee(*r->sortie)) brancher_musique_repetition(*r, std::move(nouvelle));
  return std::nullopt;
}

}  // namespace repetition
