// The rehearsal in the shell: opening an act in the rehearsal slot with an engine of its own,
// reading its state (its lights computed then), playing, pausing, jumping, its volume, closing,
// and a fresh music once its music has run out.
//
// Locks, in this order only: the open-act slot, then the rehearsal slot. The live engine's lock
// is taken and released before the rehearsal slot, never with it; the document's and the
// library's are released before the open-act slot. None is held while a jump is awaited or a
// music file is opened: the rehearsal is found again in its slot afterwards.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "commandes/repetition_vue.h"

namespace appli {
struct Appli;
}

namespace repetition {

// The rhythm drives the room's engine (the phone or the PC). Takes the live engine briefly.
bool rythme_en_salle(appli::Appli& appli);

// "Un spectacle joue dans la salle : …" while the room's act plays; the refusal of preparing
// the act, unchanged. Replaces any earlier rehearsal (paused at once, dropped last); the new
// one plays at once, at `volume` (0 to 100).
std::variant<RepetitionVue, std::string> ouvrir_repetition(appli::Appli& appli, std::string_view id, double volume);

// None without a rehearsal. Pauses it, marked interrupted, when the room's act plays; pauses it
// at its end or when its music has run out; then computes its lights.
std::optional<RepetitionVue> etat_repetition(appli::Appli& appli);

// Pause (never refused but without a rehearsal), or play: from the start when at the end or
// run out, a fresh music first when run out; refused while the room's act plays.
std::variant<RepetitionVue, std::string> lecture_repetition(appli::Appli& appli, bool joue);

// Jumps within 0 and the act's end (its length without one), neither playing nor pausing.
std::variant<RepetitionVue, std::string> aller_repetition(appli::Appli& appli, double position,
                                                          std::chrono::milliseconds delai = std::chrono::seconds(3));

// Stores the volume (0 to 100) of an open rehearsal; heard from its next frame.
void regler_volume_repetition(appli::Appli& appli, double valeur);

// Takes the rehearsal out of its slot and drops it: its music stops.
void fermer_repetition(appli::Appli& appli);

// A rehearsal whose music has run out gets a fresh one from its music file (paused at 0), if
// the same act is still open and still run out once the file is open. "Aucune répétition en
// cours."; the opening's refusal (the rehearsal keeps its run-out music).
std::optional<std::string> recharger_musique_repetition(appli::Appli& appli);

}  // namespace repetition
