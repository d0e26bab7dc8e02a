// Opening and playing the open act: the prepared act put in the open-act slot, handed to the
// engine at the first play or composing gesture, played, paused, jumped in and stopped with
// its music as the clock; a cue mark placed live; the phone's reopening of a finished act.
//
// Locks, in this order only: `verrou_fichiers` (a cue mark placed), the evening slot, the
// open-act slot, then the engine or the rehearsal. No lock is held while an act is prepared,
// and none while a jump is awaited.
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

// The prepared act in the open-act slot; null when the slot is empty or holds an act the show
// did not prepare. The slot locked.
ActePrepare* ouvert(const std::unique_ptr<appli::ActeEnJeu>& a);

// Prepares the act through `Appli`'s audio link (the open act's lanes standing in for a held
// lanes file when it is that act). Takes the open-act slot only for that reading.
std::variant<Preparation, std::string> preparer_acte(appli::Appli& appli, std::string_view id);

// Prepares the act, makes the engine let go of the act it played (1 s to dark), then puts the
// new one in the open-act slot; the previous open act is released after the slot is unlocked.
std::variant<ActeOuvert, std::string> installer_acte(appli::Appli& appli, std::string_view id);

// No evening is in play any more; counts a revision when there was one.
void lacher_soiree(appli::Appli& appli);

// Play (handing the open act to the engine when it holds none; an evening piece fades in over
// 1.5 s) or pause. "Choisissez d'abord un acte." without an open act.
std::optional<std::string> lecture_acte(appli::Appli& appli, bool joue);

// Pauses the music, makes the engine let go (1 s to dark), and jumps the music back to 0. The
// act stays open. Never fails.
void arreter_acte(appli::Appli& appli);

// Jumps the open act's music, awaiting the jump at most `delai`. A jump that does not answer
// (and a position too large to be a duration, whose jump can never answer): the music is
// paused, the engine lets go, and `kMusiqueMuette`.
std::optional<std::string> aller_a_position(appli::Appli& appli, double position,
                                            std::chrono::milliseconds delai = std::chrono::seconds(3));

// The lamps follow the open act `id` from now on, the music keeping its state.
std::optional<std::string> suivre_acte(appli::Appli& appli, std::string_view id);

// Places a cue mark at the music's position (or retouches the mark less than 0.05 s from it)
// and saves the act; the lamps then follow it.
std::variant<ActeOuvert, std::string> poser_repere(appli::Appli& appli, std::string_view id, std::string nom,
                                                   moteur::Scene scene, double fondu);

// The phone's play and jump orders: an open act whose music has run out is opened again from
// its files, paused at 0, and the screen is told ("telecommande", quoi "acte").
std::optional<std::string> ouvrir_acte_du_telephone(appli::Appli& appli, const appli::Application& application);

// Emits "telecommande" with the payload; a failure to emit is ignored. With `encore`, the event
// is dropped when it answers false right before the host hands it to the page.
void signaler_telecommande(const appli::Application& application, const nlohmann::json& charge,
                           std::function<bool()> encore = nullptr);

// Pauses the rehearsal's music and marks it interrupted, when one is open.
void couper_repetition(appli::Appli& appli);

}  // namespace spectacle
