// The direct orders to the room's lights: full light, blackout, the white stroboscope, the
// channel-by-channel lamp test and its stop before a phone's order. Orders that would take
// the lamps from a playing act are refused with the guard's sentence.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>


namespace appli {
struct Appli;
class Application;
}  // namespace appli

namespace lampes {

// The body of `plein_feu`: every lamp of the room in full light over 1 s, the act let go,
// the strobe off, the rhythm stopped, the blackout cleared, the current ambiance cleared.
// Answers the guard's sentence, or nothing.
std::optional<std::string> tout_en_plein_feu(appli::Appli& appli);

// The body of `eteindre`: the blackout on (a rhythm the PC drives stops) or off.
void eteindre_tout(appli::Appli& appli, bool eteint);

// The body of `strobe`: on at `vitesse` flashes per second (bounded by the engine to 1..12),
// ending a leftover act with a 0.3 s fade; off when `vitesse` is none, never refused.
// Answers the guard's sentence, or nothing.
std::optional<std::string> changer_strobe(appli::Appli& appli, std::optional<double> vitesse);

// The body of `essai`: the lamp test set to these raw values, or emptied when `id` is none.
void poser_essai(appli::Appli& appli, std::optional<std::string> id, std::vector<std::uint8_t> valeurs);

// Before a phone's order: a running lamp test or raw test is stopped with the identify blink,
// and the screen is told ("telecommande" {"quoi":"essai-arrete"}). Nothing when neither test
// runs. Answers whether it stopped one.
bool arreter_essai(appli::Appli& appli, const appli::Application& application);

}  // namespace lampes
