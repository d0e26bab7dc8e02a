// The evening in play in the shell: what plays, saving an evening and bringing the evening in
// play up to date, marking a piece that failed to open; starting an evening, moving to a
// piece (the engine cross-fades over 1.5 s), next, previous, and the restart of a finished
// evening when play is pressed.
//
// Locks, in this order only: `verrou_fichiers` (held by the callers that save), the evening
// slot, the open-act slot, then the engine. No lock is held while an act is prepared: the
// record is examined again afterwards (evening id, the entry's act, and for the follower's
// automatic moves the stamp). A replaced act or evening is released after every lock.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "appli/en_jeu.h"
#include "soiree/soiree.h"
#include "spectacle/acte_ouvert.h"

namespace appli {
struct Appli;
class Application;
}  // namespace appli

namespace soiree {

inline constexpr const char* kDernierMorceau = "C'est le dernier morceau de la soirée.";
inline constexpr const char* kSoireeEnPause =
    "La soirée a été mise en pause : le morceau suivant attend « Lecture ».";

struct SoireeJouee;

// The record behind the evening slot's content, or null.
SoireeJouee* soiree_jouee(const std::unique_ptr<appli::SoireeEnJeu>& s);

// A new stamp: the counter's value before its increment. Any thread.
std::uint64_t nouveau_tampon(appli::Appli& appli);

// What plays, or none. Takes the evening slot.
std::optional<appli::SoireeEnCours> soiree_en_cours(appli::Appli& appli);

// When `s` is the evening in play: its name, end and playlist (titles, music names and
// failure marks carried over by act id) from `s`; the current act and the piece opened ahead
// keep their places when still there (else `rang` stays, `prochain` goes); a new stamp.
void rafraichir_soiree_jouee(appli::Appli& appli, const Soiree& s);

// When evening `id` is in play: every entry of `acte` unplayable and failed; a new stamp.
void marquer_morceau_rate(appli::Appli& appli, std::string_view id, std::string_view acte);

// `ecrire_soiree`, then the refresh of the evening in play. Nothing, or the writer's sentence;
// refused, nothing written, while a change kept waiting for its folders names the evening's file.
std::optional<std::string> enregistrer_soiree(appli::Appli& appli, const Soiree& s);

using ActeOuErreur = std::variant<spectacle::ActeOuvert, std::string>;

// Makes evening `id` the evening in play at `rang` (its act opened paused, the engine letting
// go of any act), queued first for the preparation; plays it when `lecture`. The same evening
// already in play is refreshed and moved to `rang`.
ActeOuErreur jouer_soiree(appli::Appli& appli, const appli::Application& application, std::string_view id,
                          std::uint64_t rang, bool lecture);

// Makes entry `k` the current piece: the piece opened ahead when it is that act, else its act
// opened now; handed to the engine (1.5 s from the frame shown) when the engine holds an act
// or `lecture`; its music resumed when `lecture`. With `revision` (the follower's automatic
// move) the record must still carry that stamp and the music must not be paused. Emits
// "soiree" {acte, quoi "morceau", rang, soiree}.
ActeOuErreur passer_au_morceau(appli::Appli& appli, const appli::Application& application, std::uint64_t k,
                               bool lecture, std::optional<std::uint64_t> revision);

// The next playable piece, trying the following ones when an act fails to open (301 times at
// most).
ActeOuErreur morceau_suivant(appli::Appli& appli, const appli::Application& application);

// The previous playable piece within the first 3.0 s; else the current piece reopened paused
// when its music has ended; else its music back to 0.
ActeOuErreur morceau_precedent(appli::Appli& appli, const appli::Application& application);

// Play pressed: a finished evening starts again from its first playable piece.
struct Relance {
  enum class Suite { non_concernee, faite, echec } suite = Suite::non_concernee;
  std::string phrase;  // when `echec`
};
Relance relancer_soiree_finie(appli::Appli& appli, const appli::Application& application);

}  // namespace soiree
