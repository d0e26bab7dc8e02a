// The guard of the commands that take the lamps over: an act whose music plays (an evening
// plays its pieces as acts) keeps them, and the refusal names what holds them.
#pragma once
#include <memory>
#include <optional>
#include <string>

namespace appli {

struct Appli;
class ActeEnJeu;

inline constexpr const char* kActeGardeLampes =
    "Un acte joue : il garde les lampes. Mettez-le en pause ou arrêtez-le d'abord.";
inline constexpr const char* kSoireeGardeLampes =
    "La soirée joue : elle garde les lampes. Mettez-la en pause ou arrêtez-la d'abord.";

// An act is open, its music is not paused and still has sound queued. Takes and releases
// the open-act slot.
bool acte_joue(Appli& appli);
// The same test on the open-act slot's content, for a caller that holds the slot.
bool acte_joue(const std::unique_ptr<ActeEnJeu>& acte);

// The evening's sentence while an evening is in play and has not ended, else the act's.
// Takes and releases the evening slot.
std::string texte_garde_lampes(Appli& appli);

// The refusal of an order that would take the lamps: nothing while no act plays. Takes the
// slots one after the other, never together.
std::optional<std::string> refus_lampes_gardees(Appli& appli);

}  // namespace appli
