// The act that is open and its playing: a prepared act set into the slot of the open act, given
// to the engine once first played or first composed in, then played, paused, moved in and
// stopped, its music keeping the time; a cue mark set while it plays; and a phone
// reopening an act that ran to its end.
//
// Locks, always in this order: `verrou_fichiers` (a cue mark set), the evening slot, the slot of
// the open act, last the engine or the rehearsal. Preparing an act holds no lock, nor does
// waiting for a jump.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "moteur/reglage.h"
#include "spectacle/acte_prepare.h"

namespace appli {
struct Appli;
class Application;
class ActeEnJeu;
}  // namespace appli

namespace spectacle {

inline constexpr const char* kChoisirActe = "Choisissez d'abord un acte.";
inline constexpr const char* kOuvrirActe = "Ouvrez d'abord cet acte.";
inline constexpr const char* kActePrepare =
    "Cet acte a été préparé d'avance, canal par canal : il ne se modifie pas ici.";
inline constexpr const char* kMusiqueMuette =
    "La musique ne répond plus (sortie son débranchée ?) : rechoisissez l'acte.";

// The prepared act the slot of the open act holds; null for an empty slot or for an act the show
// did not prepare. Called with the slot locked.
ActePrepare* ouvert(const std::unique_ptr<appli::ActeEnJeu>& a);

// Prepares the act through `Appli`'s audio link (for the act that is open, its lanes in memory
// stand in for a lanes file held elsewhere). Locks the slot of the open act only to read those.
std::variant<Preparation, std::string> preparer_acte(appli::Appli& appli, std::string_view id);

// Prepares the act, has the engine drop the act it was playing (dark within 1 s), then sets the
// new act into the slot; the act it replaces is freed once the slot is unlocked.
std::variant<ActeOuvert, std::string> installer_acte(appli::Appli& appli, std::string_view id);

// Clears the evening being played; a revision counts when one was.
void lacher_soiree(appli::Appli& appli);

// Plays (giving the engine the open act when it has none; a piece of an evening comes up over
// 1.5 s) or pauses. With no act open: "Choisissez d'abord un acte."
std::optional<std::string> lecture_acte(appli::Appli& appli, bool joue);

// Pauses the music, has the engine drop the act (dark within 1 s) and takes the music back to 0.
// The act remains open. Cannot fail.
void arreter_acte(appli::Appli& appli);

// Moves the open act's music to `position`, waiting at most `delai` for the jump. When the jump
// gets no answer (as for a position beyond any duration, which never gets one), the music is
// paused, the engine drops the act, and the answer is `kMusiqueMuette`.
std::optional<std::string> aller_a_position(appli::Appli& appli, double position,
                                            std::chrono::milliseconds delai = std::chrono::seconds(3));

// From now on the lamps follow `id`, the act that is open; the music stays as it is.
std::optional<std::string> suivre_acte(appli::Appli& appli, std::string_view id);

// Sets a cue mark where the music stands (or changes the mark within 0.05 s of there) and saves
// the act; the lamps follow it from then on.
std::variant<ActeOuvert, std::string> poser_repere(appli::Appli& appli, std::string_view id, std::string nom,
                                                   moteur::Scene scene, double fondu);

// Before a phone's play or jump: when the music of the act that is open has ended, the act is
// read anew from its files and left paused at its start, and the screen hears of it
// ("telecommande", quoi "acte").
std::optional<std::string> ouvrir_acte_du_telephone(appli::Appli& appli, const appli::Application& application);

// Sends the screen "telecommande" with this payload, paying no heed to a send that fails. With
// `encore`, the host drops the event when that answers false just before the page would get it.
void signaler_telecommande(const appli::Application& application, const nlohmann::json& charge,
                           std::function<bool()> encore = nullptr);

// Pauses the rehearsal's music and marks it interrupted, when one is open.
void couper_repetition(appli::Appli& appli);

}  // namespace spectacle
