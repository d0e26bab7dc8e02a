// The small commands that act directly on the live engine: the master level, a lamp's motor
// gait, raw channel values while a lamp type is edited, the identify blink, and stopping the
// lights from following the rhythm. None of them writes the document (the `general` command sets
// the document held beside the master level: lampes.cpp).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "moteur/allure.h"

namespace appli {
struct Appli;
}

namespace lampes {

// The body of `general`: the master level set to valeur / 100, bounded to [0, 1].
void regler_general(appli::Appli& appli, double valeur);

// The body of `allure`: the lamp's gait replaced; a changed gait of a lamp with running
// rotations fades over 0.5 s. Answers "Cette lampe n'existe plus." for a lamp the engine does
// not drive, or nothing.
std::optional<std::string> poser_allure(appli::Appli& appli, const std::string& lampe, moteur::Allure allure);

// The body of `essai_brut`: at most the first 64 values written from channel `adresse` on,
// every frame; `adresse` none or 0 clears the raw test.
void poser_essai_brut(appli::Appli& appli, std::optional<std::uint16_t> adresse, std::vector<std::uint8_t> valeurs);

// The body of `reperer`: the lamp blinks for 4 s from now; none stops the blink and is
// never refused. Answers the guard's sentence while an act plays, or nothing.
std::optional<std::string> reperer(appli::Appli& appli, std::optional<std::string> id);

// The body of `rythme_arret`: the lights stop following the rhythm whatever drives it
// (a 1 s fade when it ran), and the engine counts one change even when none ran.
void arreter_rythme(appli::Appli& appli);

}  // namespace lampes
