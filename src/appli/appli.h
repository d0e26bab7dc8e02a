// The shared application state: everything of the running program that more than one
// command, thread or service needs. Built once by the setup routine, registered in the state
// table, never replaced; each changing member has its own lock or is atomic.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "appli/en_jeu.h"
#include "appli/etat_ecoute.h"
#include "commun/changements_en_attente.h"
#include "commun/protege.h"
#include "donnees/changements_de_la_page.h"
#include "donnees/donnees.h"
#include "donnees/telephone_non_vu.h"
#include "lampes/bibliotheque_fiches.h"
#include "moteur/moteur_partage.h"
#include "son/depot.h"
#include "son/sortie_son.h"
#include "son/etat_ecoute.h"
#include "son/ordre_ecoute.h"
#include "soiree/file_preparation.h"

namespace sortie {
class SortieBoitier;
class SourceTrames;
}  // namespace sortie

namespace appli {

// What the setup routine hands to `Appli` when it assembles it: the results of its steps.
// A subsystem whose step makes something `Appli` keeps adds its field here and fills it in
// its step (preparation.cpp).
struct DepartAppli {
  std::filesystem::path dossier_appli;  // the data folder (step 1)
  donnees::Donnees donnees{};           // the document loaded (step 2)
  bool donnees_a_proteger = false;      // "donnees.json" left unread in place (step 2)
  lampes::BibliothequePartagee bibliotheque{};  // the lamp-type library (step 3)
  moteur::MoteurPartagePtr moteur_salle{};      // the live engine (steps 4 and 5)
  // What the box output starts from (step 6): the engine as a frame source (step 4, as
  // `std::make_shared<sortie::SourceMoteur>(the shared engine)`), and
  // from the document (step 2) the serial speed and whether it holds any lamp.
  std::shared_ptr<sortie::SourceTrames> source_trames{};
  std::uint32_t vitesse_boitier = 250000;
  bool a_des_lampes = false;
  std::shared_ptr<sortie::SortieBoitier> sortie_boitier{};  // the box output handle (step 6)
  son::LienSortieSon lien_sortie_son{};                      // the audio output link (step 7)
  // The listening thread's order channel (a sending end) and its published status (step 10).
  son::EnvoiEcoute envoi_ecoute{};
  son::EtatPublie etat_ecoute{};
  // A change of several act and evening files cut by a crash waits for its folders (step 1).
  bool changements_en_attente = false;
};

// Lock order, outermost first; a thread holding several takes them in this order only:
//   1. verrou_fichiers, or ecriture_donnees (never both)
//   2. the document, or the evening in play (never both)
//   3. the act in play
//   4. the engine, or the rehearsal (never both)
// Leaves (taken under any of the above, and nothing is taken while one is held):
//   ambiance_courante, the lamp-type library reference, the pending music drop, the evening
//   preparation queue, the listening status, the box output's own locks, the changes kept
//   waiting (`attentes`).
// Any step may be skipped. A lock left broken by a failure is never repaired (`VerrouCasse`).
struct Appli {
  explicit Appli(DepartAppli depart);
  Appli(const Appli&) = delete;
  Appli& operator=(const Appli&) = delete;

  // ---- Fixed at start: read by any thread without a lock ----
  const std::filesystem::path dossier_appli;
  // The live room's engine, shared with the box output thread; every call on it goes through
  // its own lock (level 4), held only for the call.
  const moteur::MoteurPartagePtr moteur_salle;
  // The box output handle, kept to the exit; none only while no engine feeds it.
  const std::shared_ptr<sortie::SortieBoitier> sortie_boitier;
  // The audio output link: the output every music sink is created on, or why there is none;
  // its stop sender ends "sortie-son" when `Appli` goes.
  const son::LienSortieSon lien_sortie_son;
  // A sending end of the listening thread's order channel (unbounded, never blocks; a send
  // fails once the thread is gone).
  const son::EnvoiEcoute envoi_ecoute;

  // ---- Atomic: any thread ----
  // Goes up by one whenever an act or an evening is created, changed, prepared or put in
  // the trash, and when an evening starts playing or is let go; wraps after 2^32 - 1.
  // Readers only compare it for change.
  std::atomic<std::uint32_t> compteur_revision{0};
  // Set once by the exit event: work left running on the blocking pool (a music analysis)
  // stops at its next step rather than outlive the host it reports to.
  std::atomic<bool> fin_demandee{false};
  // The next music drop's number (the first drop is 1); wraps after 2^32 - 1.
  std::atomic<std::uint32_t> compteur_depots{1};
  // The stamps of the evening in play: a new stamp is the value before an increment.
  std::atomic<std::uint64_t> compteur_tampons{0};
  // A change cut by a crash (or by a disk gone while it moved) may wait in the data folder for
  // its folders: it is carried through before anything reads or changes acts or evenings once
  // they are back (rattrapage.h). Set and cleared under the lock of `attentes`.
  std::atomic<bool> changements_en_attente{false};

  // ---- Set by a test before the first command, then only read ----
  // Runs after each step of a change of several files (`commun::ToutOuRien`): a test stops the
  // process there and checks that the next start finishes the change. Empty in the program.
  std::function<void(std::string_view)> apres_etape_fichiers;
  // Runs after each move of a waiting change carried through while the program runs: a test
  // takes a folder away there. Empty in the program.
  std::function<void()> apres_mouvement_repris;

  // ---- Under `ecriture_donnees` (the writes of "donnees.json") ----
  // "donnees.json" could not be read at start and could not be moved aside: it must be moved
  // aside before anything replaces it.
  std::atomic<bool> donnees_a_proteger{false};

  // ---- Who saves the document (document_sans_page.h) ----
  // A page is there to save what a phone changes in the document: cleared when the page goes
  // (its process ended, a new load started) or is still loading, set again by its first poll.
  // True until the host says otherwise. Any thread.
  std::atomic<bool> page_presente{true};
  // The document held differs from "donnees.json" by a change that no save has written yet: a
  // phone's, or the page's master level or volume, which reach the document before the page's
  // save. Changed only while the document's lock is held.
  std::atomic<bool> document_a_ecrire{false};
  // What phones changed in the document held that the page has not yet shown it saw: laid
  // over the page's saves until it has. Only while the document's lock is held.
  donnees::ChangementsTelephone telephone_non_vu;
  // The page's own changes of the kinds phones change too, counted under the document's lock;
  // the host reads them (any thread) before it hands a phone's event to the page.
  const std::shared_ptr<donnees::ChangementsDeLaPage> changements_de_la_page =
      std::make_shared<donnees::ChangementsDeLaPage>();

  // ---- Each under its own lock: any thread, in the order above ----
  // Guards nothing but the right to edit act and evening files: two edits never interleave.
  // Every change of act and evening files takes it through `verrouiller_fichiers`
  // (rattrapage.h), which first carries through a change left waiting for its folders.
  commun::VerrouSeul verrou_fichiers;
  // Guards nothing but the right to write "donnees.json": a save, a restore and the core's own
  // save of what a phone changed never interleave, and each writes the document as it stands
  // when it holds this lock, so an older document never lands after a newer one.
  commun::VerrouSeul ecriture_donnees;
  // The current ambiance id (leaf lock); set by applying a scene, never saved.
  commun::Protege<std::optional<std::string>> ambiance_courante;
  // The document held by the shell (level 2); replaced whole by saving and restoring only.
  commun::Protege<donnees::Donnees> donnees_courantes;
  // The lamp-type library reference (leaf lock): take a copy of the handle and release the
  // lock at once; the library itself never changes, it is replaced whole.
  commun::Protege<lampes::BibliothequePartagee> bibliotheque_fiches;
  // The evening in play (lock order 2); none until an evening plays.
  commun::Protege<std::unique_ptr<SoireeEnJeu>> soiree_en_jeu;
  // The open act (lock order 3, before the engine); none until an act is opened.
  commun::Protege<std::unique_ptr<ActeEnJeu>> acte_en_jeu;
  // The rehearsal (lock order 4, after the open act, never with the engine); none until one
  // is open.
  commun::Protege<std::unique_ptr<RepetitionEnJeu>> repetition;
  // The listening status (leaf lock), shared with the listening thread that publishes it;
  // none until a status is published.
  const son::EtatPublie etat_ecoute;
  // The one pending music drop (leaf lock); empty until the first drop, then replaced by each.
  son::EmplacementDepot depot_en_attente;
  // The changes kept waiting for their folders, each record read once (leaf lock): what files
  // they name, and whether their folders may be back. Read only while `changements_en_attente`.
  commun::Protege<commun::ChangementsEnAttente> attentes;
  // Wakes the evening follower; paired with the evening slot's mutex (notify-all when an
  // evening is installed or moves to a piece).
  std::condition_variable reveil_enchainement;
  // The evenings waiting for the preparation thread and the piece it prepares (leaf lock,
  // with its own condition variable).
  soiree::FilePreparation file_preparation;

  // Later subsystems add their members here, in the group that says who may touch them.
};

// Counts one more change of the acts or evenings the phones list. Any thread.
void monter_revision(Appli& appli);

// A handle to the current lamp-type library, taken under its lock. Any thread.
lampes::BibliothequePartagee bibliotheque_courante(Appli& appli);

}  // namespace appli
