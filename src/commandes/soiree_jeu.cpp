// The evening in play: queries, saving, starting and moving between pieces.
#include "commandes/soiree_jeu.h"

#include <memory>

#include "appli/acte_ouvert_en_jeu.h"
#include "appli/appli.h"
#include "appli/application.h"
#include "appli/noms_en_attente.h"
#include "appli/soiree_jouee_en_jeu.h"
#include "commandes/spectacle_jeu.h"
#include "soiree/fichier_soiree.h"
#include "soiree/soiree_jouee.h"
#include "spectacle/acte_joue.h"

namespace soiree {

namespace {

// When an act appears twice in the list, the first entry is the one found.
std::optional<std::size_t> premier_index(const std::vector<MorceauJoue>& liste, std::string_view acte) {
  for (std::size_t i = 0; i < liste.size(); ++i)
    if (liste[i].acte == acte) return i;
  return std::nullopt;
}

// Builds a new object at each call, so the engine can be handed one for `poser_acte` and another
// for `reprendre_acte`.
std::unique_ptr<spectacle::ActeJoue> acte_pour_moteur(const spectacle::ActePrepare& p) {
  return std::make_unique<spectacle::ActeJoue>(p.contenu, p.sortie, 0.0);
}

void arreter_musique(const std::unique_ptr<appli::ActeEnJeu>& acte) {
  if (!acte) return;
  if (spectacle::ActePrepare* p = acte->prepare()) p->sortie->mettre_en_pause(true);
}

// Music that has reached its end counts as not playing, even when it was not paused.
bool joue(appli::Appli& appli) {
  auto slot = appli.acte_en_jeu.verrouiller();
  if (!*slot) return false;
  const appli::LectureMusique l = (*slot)->lecture();
  return !l.en_pause && l.son_en_attente;
}

void signaler_morceau(const appli::Application& application, const spectacle::ActeOuvert& ouvert,
                      std::uint64_t rang, const std::string& id) {
  application.emettre("soiree", {{"acte", spectacle::convertir_acte_ouvert(ouvert)},
                                 {"quoi", "morceau"},
                                 {"rang", rang},
                                 {"soiree", id}});
}

}  // namespace

// Null when the slot is empty or holds something other than a played evening. The pointer is good
// only while the caller holds the slot.
SoireeJouee* soiree_jouee(const std::unique_ptr<appli::SoireeEnJeu>& s) { return s ? s->jouee() : nullptr; }

// `fetch_add` returns the value before the addition, so two calls get different stamps even from
// two threads.
std::uint64_t nouveau_tampon(appli::Appli& appli) { return appli.compteur_tampons.fetch_add(1); }

std::optional<appli::SoireeEnCours> soiree_en_cours(appli::Appli& appli) {
  const auto slot = appli.soiree_en_jeu.verrouiller();
  if (!*slot) return std::nullopt;
  return (*slot)->en_cours();
}

// Brings the evening in play in line with `s`; does nothing when another evening, or none, is in
// play. The new list is built between two holds of the slot, from a copy of the old one, so the
// slot is not held during that work.
void rafraichir_soiree_jouee(appli::Appli& appli, const Soiree& s) {
  std::optional<MorceauPrepare> lache;  // released after the slot
  std::vector<MorceauJoue> copie;
  {
    auto slot = appli.soiree_en_jeu.verrouiller();
    SoireeJouee* j = soiree_jouee(*slot);
    if (j == nullptr || j->id != s.id) return;
    copie = j->morceaux;
  }
  std::vector<MorceauJoue> liste = faire_liste_morceaux(appli.dossier_appli, s.morceaux, copie);
  auto slot = appli.soiree_en_jeu.verrouiller();
  SoireeJouee* j = soiree_jouee(*slot);
  // The evening may have been replaced while the list was being built, so its id is tested again.
  if (j == nullptr || j->id != s.id) return;
  // The current piece is followed by its act, not by its number: at rank 2 of a, b, c, removing a
  // gives b, c and rank 1. If its act has left the list, the rank keeps its number.
  std::optional<std::string> courant;
  if (j->rang < j->morceaux.size()) courant = j->morceaux[j->rang].acte;
  j->nom = s.nom;
  j->noir = s.fin == "noir";
  j->morceaux = std::move(liste);
  if (courant)
    if (const auto i = premier_index(j->morceaux, *courant)) j->rang = *i;
  // The piece opened ahead gets its new rank too, or is let go when its act is no longer in the
  // list; a stale rank would keep `passer_au_morceau` from using it.
  if (j->prochain) {
    if (const auto i = premier_index(j->morceaux, j->prochain->prepare.acte.id)) {
      j->prochain->rang = *i;
    } else {
      lache = std::move(j->prochain);
      j->prochain.reset();
    }
  }
  // Ranks may have shifted, so decisions taken on the old list must no longer match.
  j->revision = nouveau_tampon(appli);
}

// Marks all entries holding this act, since the same act would fail again at another rank. Nothing
// happens when the evening in play is no longer `id`.
void marquer_morceau_rate(appli::Appli& appli, std::string_view id, std::string_view acte) {
  auto slot = appli.soiree_en_jeu.verrouiller();
  SoireeJouee* j = soiree_jouee(*slot);
  if (j == nullptr || j->id != id) return;
  for (MorceauJoue& m : j->morceaux)
    if (m.acte == acte) {
      m.jouable = false;
      m.rate = true;
    }
  j->revision = nouveau_tampon(appli);
}

// The file is written before the evening in play is refreshed, so a refusal or a failed write
// leaves the evening in play as it was.
std::optional<std::string> enregistrer_soiree(appli::Appli& appli, const Soiree& s) {
  if (auto refus = appli::refus_soiree_en_attente(appli, s.id)) return refus;
  if (auto echec = ecrire_soiree(appli.dossier_appli, s)) return echec;
  rafraichir_soiree_jouee(appli, s);
  return std::nullopt;
}

// Reads the evening from its file, then either moves within it, when it is already in play, or
// puts it in place of whatever was open.
ActeOuErreur jouer_soiree(appli::Appli& appli, const appli::Application& application, std::string_view id,
                          std::uint64_t rang, bool lecture) {
  std::variant<Soiree, std::string> lue = lire_fichier_soiree(appli.dossier_appli, id);
  if (auto* phrase = std::get_if<std::string>(&lue)) return std::move(*phrase);
  const Soiree& s = std::get<Soiree>(lue);
  // Also refuses an evening with no pieces, since rank 0 is then already out of range.
  if (rang >= s.morceaux.size()) return kMorceauAbsent;
  bool meme = false;
  {
    auto slot = appli.soiree_en_jeu.verrouiller();
    const SoireeJouee* j = soiree_jouee(*slot);
    meme = j != nullptr && j->id == id;
  }
  appli.file_preparation.demander(id);
  // Same evening: the list is refreshed from the file first, so that `rang` means the same piece
  // in both. Having no stamp, the move is not refused because of the refresh.
  if (meme) {
    rafraichir_soiree_jouee(appli, s);
    return passer_au_morceau(appli, application, rang, lecture, std::nullopt);
  }

  const Morceau& morceau = s.morceaux[rang];
  // Prepared before anything is taken down: on failure the evening and act in play stay untouched.
  std::variant<spectacle::Preparation, std::string> preparation = spectacle::preparer_acte(appli, morceau.acte);
  if (auto* phrase = std::get_if<std::string>(&preparation)) return std::move(*phrase);
  spectacle::Preparation& p = std::get<spectacle::Preparation>(preparation);
  // The length noted in the evening serves when the act has none; without one the follower could
  // not open the next piece ahead.
  if (p.prepare.acte.duree <= 0 && morceau.duree > 0) p.prepare.acte.duree = morceau.duree;
  std::vector<MorceauJoue> liste = faire_liste_morceaux(appli.dossier_appli, s.morceaux, {});

  // Declared before the locks so that they are destroyed after them.
  std::unique_ptr<appli::SoireeEnJeu> ancienne;  // released after the locks
  std::unique_ptr<appli::ActeEnJeu> ancien_acte;
  {
    // The three locks are nested in the order evening, open act, engine. Evening and act change
    // under the same hold of the evening slot, so the follower cannot see the new act with the old
    // evening.
    auto slot = appli.soiree_en_jeu.verrouiller();
    ancienne = std::move(*slot);
    {
      auto acte = appli.acte_en_jeu.verrouiller();
      {
        auto m = appli.moteur_salle->verrouiller();
        // The engine drops the old act before its music is paused and the new act takes the slot.
        m->poser_acte(nullptr);
        m->noter_changement();
      }
      ancien_acte = std::move(*acte);
      arreter_musique(ancien_acte);
      *acte = std::make_unique<appli::ActeOuvertEnJeu>(std::move(p.prepare));
    }
    SoireeJouee j;
    j.id = s.id;
    j.nom = s.nom;
    j.morceaux = std::move(liste);
    j.rang = rang;
    j.revision = nouveau_tampon(appli);
    j.noir = s.fin == "noir";
    *slot = std::make_unique<appli::SoireeJoueeEnJeu>(std::move(j));
  }
  // Wakes the follower, which may be waiting because no evening was in play or the last one was
  // finished.
  appli.reveil_enchainement.notify_all();
  appli::monter_revision(appli);
  // A failure here is returned, but the evening and its act are already in place and stay there,
  // not playing.
  if (lecture)
    if (auto echec = spectacle::lecture_acte(appli, true)) return std::move(*echec);
  return std::move(p.ouvert);
}

// Works in three steps: picks the piece under the evening slot, prepares it with no lock held,
// then checks again and swaps under the locks. The follower passes its decision's `revision`,
// which makes the move refusable when the evening changed; moves asked for by a command pass none.
ActeOuErreur passer_au_morceau(appli::Appli& appli, const appli::Application& application, std::uint64_t k,
                               bool lecture, std::optional<std::uint64_t> revision) {
  // Declared first so that they are released after every lock.
  std::optional<MorceauPrepare> pris;
  std::unique_ptr<appli::ActeEnJeu> nouveau;
  std::unique_ptr<appli::ActeEnJeu> remplace;
  std::optional<MorceauPrepare> prochain_lache;

  std::string acte_id;
  std::string id;
  double duree_entree = 0;
  {
    auto slot = appli.soiree_en_jeu.verrouiller();
    SoireeJouee* j = soiree_jouee(*slot);
    if (j == nullptr) return kSoireeIntrouvable;
    if ((revision && *revision != j->revision) || k >= j->morceaux.size()) return kMorceauAbsent;
    acte_id = j->morceaux[k].acte;
    duree_entree = j->morceaux[k].duree;
    // Rank and act must both match before the piece opened ahead is used; otherwise the act is
    // prepared here, which makes the move wait for it.
    if (j->prochain && j->prochain->rang == k && j->prochain->prepare.acte.id == acte_id) {
      pris = std::move(j->prochain);
      j->prochain.reset();
    }
    id = j->id;
  }

  spectacle::ActeOuvert ouvert;
  if (pris) {
    ouvert = std::move(pris->ouvert);
    nouveau = std::make_unique<appli::ActeOuvertEnJeu>(std::move(pris->prepare));
  } else {
    std::variant<spectacle::Preparation, std::string> preparation = spectacle::preparer_acte(appli, acte_id);
    if (auto* phrase = std::get_if<std::string>(&preparation)) {
      // The mark lets `morceau_suivant` and the follower skip this piece at their next search.
      marquer_morceau_rate(appli, id, acte_id);
      return std::move(*phrase);
    }
    spectacle::Preparation& p = std::get<spectacle::Preparation>(preparation);
    ouvert = std::move(p.ouvert);
    nouveau = std::make_unique<appli::ActeOuvertEnJeu>(std::move(p.prepare));
  }
  spectacle::ActePrepare& p = *nouveau->prepare();
  if (p.acte.duree <= 0 && duree_entree > 0) p.acte.duree = duree_entree;

  {
    auto slot = appli.soiree_en_jeu.verrouiller();
    SoireeJouee* j = soiree_jouee(*slot);
    if (j == nullptr || j->id != id) return kSoireeIntrouvable;
    // The list may have changed during the preparation. Without a stamp, the act at `k` is still
    // compared, so the prepared act is not put under another piece's rank.
    if ((revision && *revision != j->revision) || k >= j->morceaux.size() || j->morceaux[k].acte != acte_id)
      return kMorceauAbsent;
    {
      auto acte = appli.acte_en_jeu.verrouiller();
      // A pause made since the follower's decision stops its move; a move without a stamp goes
      // through even when paused.
      if (revision && *acte && (*acte)->lecture().en_pause) return kSoireeEnPause;
      {
        auto m = appli.moteur_salle->verrouiller();
        // An engine already playing an act goes straight on to the new one. An idle engine gets
        // the act only when it is to be played; otherwise it is left alone.
        if (m->joue_un_acte()) {
          m->reprendre_acte(acte_pour_moteur(p));
        } else if (lecture) {
          m->poser_acte(acte_pour_moteur(p));
          m->reprendre_acte(acte_pour_moteur(p));
        }
        // Skipped for the follower's own moves, which carry a stamp.
        if (!revision) m->noter_changement();
      }
      // The old music is paused before the new one starts, so the two do not sound together.
      remplace = std::move(*acte);
      arreter_musique(remplace);
      if (lecture) {
        spectacle::couper_repetition(appli);
        p.sortie->mettre_en_pause(false);
      }
      *acte = std::move(nouveau);
    }
    j->rang = k;
    // Moving to a piece of a finished evening puts it back under the follower's watch.
    j->finie = false;
    // Whatever is still opened ahead was meant to follow the old position, so it is let go, and
    // destroyed after the locks.
    prochain_lache = std::move(j->prochain);
    j->prochain.reset();
    j->revision = nouveau_tampon(appli);
  }
  appli.reveil_enchainement.notify_all();
  appli.file_preparation.reveiller();
  signaler_morceau(application, ouvert, k, id);
  return ouvert;
}

// Tries the playable pieces in turn. With rank 0, if piece 1 cannot be prepared it is marked
// unplayable, and the next turn tries piece 2. The playing state is read once at the start, so
// every try uses the same choice.
ActeOuErreur morceau_suivant(appli::Appli& appli, const appli::Application& application) {
  const bool lecture = joue(appli);
  std::optional<std::string> derniere_erreur;
  for (int essai = 0; essai < 301; ++essai) {
    std::optional<std::size_t> k;
    {
      auto slot = appli.soiree_en_jeu.verrouiller();
      const SoireeJouee* j = soiree_jouee(*slot);
      if (j == nullptr) return kSoireeIntrouvable;
      k = jouable_apres(j->morceaux, j->rang);
    }
    // When no piece is left, the last failure says more than "last piece" and is returned in its
    // place.
    if (!k) return derniere_erreur.value_or(kDernierMorceau);
    ActeOuErreur r = passer_au_morceau(appli, application, *k, lecture, std::nullopt);
    if (std::holds_alternative<spectacle::ActeOuvert>(r)) return r;
    derniere_erreur = std::move(std::get<std::string>(r));
  }
  // Reached only after every turn failed, so an error is present.
  return std::move(*derniere_erreur);
}

// Goes to the previous playable piece at the start of the current one, and otherwise returns to
// the beginning of the current piece.
ActeOuErreur morceau_precedent(appli::Appli& appli, const appli::Application& application) {
  std::optional<std::size_t> precedent;
  std::uint64_t rang = 0;
  {
    auto slot = appli.soiree_en_jeu.verrouiller();
    const SoireeJouee* j = soiree_jouee(*slot);
    if (j == nullptr) return kSoireeIntrouvable;
    rang = j->rang;
    // Keeps the search inside the list if the rank lies past its end. The loop counts down to 1
    // and reads `i - 1`, because an unsigned index cannot go below 0.
    const std::uint64_t borne = std::min<std::uint64_t>(j->rang, j->morceaux.size());
    for (std::uint64_t i = borne; i > 0; --i)
      if (j->morceaux[i - 1].jouable) {
        precedent = static_cast<std::size_t>(i - 1);
        break;
      }
  }
  // With no act open these values stand: the move goes to the previous piece, or reopens the
  // current one when there is none.
  bool vient_de_commencer = true;
  bool terminee = true;
  {
    auto slot = appli.acte_en_jeu.verrouiller();
    if (*slot) {
      const appli::LectureMusique l = (*slot)->lecture();
      // At 2.5 s the command goes back one piece; at 10 s it restarts the current one.
      vient_de_commencer = l.position <= 3.0;
      terminee = !l.son_en_attente;
    }
  }
  const bool lecture = joue(appli);
  if (vient_de_commencer && precedent) return passer_au_morceau(appli, application, *precedent, lecture, std::nullopt);
  // Music that has ended is prepared anew rather than rewound, and is left stopped.
  if (terminee) return passer_au_morceau(appli, application, rang, false, std::nullopt);
  if (auto echec = spectacle::aller_a_position(appli, 0.0)) return std::move(*echec);
  // Locked again after the seek, so the act may have gone in between; the null case covers that.
  auto slot = appli.acte_en_jeu.verrouiller();
  const spectacle::ActePrepare* p = *slot ? (*slot)->prepare() : nullptr;
  if (p == nullptr) return spectacle::kChoisirActe;
  return spectacle::completer_acte_ouvert(spectacle::copier_acte(p->acte), p->voies, p->etatPistes, std::nullopt);
}

// Returns the default `Relance` when no finished evening is in play, which leaves the caller free
// to go on with something else.
Relance relancer_soiree_finie(appli::Appli& appli, const appli::Application& application) {
  std::string id;
  {
    auto slot = appli.soiree_en_jeu.verrouiller();
    const SoireeJouee* j = soiree_jouee(*slot);
    if (j == nullptr || !j->finie) return {};
    // Copied so that the slot is free again before `jouer_soiree` locks it.
    id = j->id;
  }
  std::variant<Soiree, std::string> lue = lire_fichier_soiree(appli.dossier_appli, id);
  if (std::holds_alternative<std::string>(lue)) {
    // A finished evening whose file cannot be read is let go, and the result is the same as when
    // there was none.
    spectacle::lacher_soiree(appli);
    return {};
  }
  // The rank comes from the file just read, not from the list in play, which may be older.
  const std::size_t rang = premier_morceau_jouable(appli.dossier_appli, std::get<Soiree>(lue).morceaux);
  ActeOuErreur r = jouer_soiree(appli, application, id, rang, true);
  if (auto* phrase = std::get_if<std::string>(&r)) return {Relance::Suite::echec, std::move(*phrase)};
  return {Relance::Suite::faite, {}};
}

}  // namespace soiree
