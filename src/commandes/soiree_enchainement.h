// The evening follower ("enchainement"): while an evening plays and is not finished, every
// 50 ms it looks at the open act, which must be the current piece; it opens the next playable
// piece ahead when less than 8 s remain, moves to it when the music has ended, and after the
// last piece finishes the evening as its end says (1 s to dark, or 4 s back to the room).
// Every decision is made with the evening slot and the open-act slot held; every action
// checks the decision's stamp again under the evening slot.
#pragma once

namespace appli {
struct Appli;
class Application;
}  // namespace appli

namespace soiree {

// Waits (at most `attente_max` seconds, then returns) while no evening plays or it is finished.
// True when an evening is to be followed.
bool attendre_soiree(appli::Appli& appli, double attente_max);

// One decision and its action, after the 50 ms sleep.
void cycle_enchainement(appli::Appli& appli, const appli::Application& application);

}  // namespace soiree
