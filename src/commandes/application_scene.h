// Applying a scene to the live lights: the current ambiance id, the act let go when its music
// does not play, the fade bounded to 0..30 s, the blackout cleared, and, while the lights
// follow the beats, the scene only stored when the change does not touch the lamps that
// follow them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "moteur/moteur.h"

namespace appli {
struct Appli;
}

namespace lampes {

// Whether the lamp's setting differs between two scenes: present in exactly one, or in both
// with settings that differ in any field.
bool reglage_differe(const moteur::Scene& a, const moteur::Scene& b, const std::string& id);

// The fade time bounded to 0..30 s.
double borner_fondu(double fondu);

// On a locked engine at its time `t`: the scene faded in, which stops the rhythm, or only
// stored while the rhythm follows a lamp set that no changed lamp belongs to (or no lamp
// changed). Answers true when it faded.
bool poser_ou_stocker_scene(moteur::Moteur& m, moteur::Scene scene, double fondu, double t);

// The body of `appliquer`. Cannot fail.
void appliquer_scene(appli::Appli& appli, moteur::Scene scene, double fondu, std::optional<std::string> ambiance);

// The road without the rhythm test (a named ambiance, a phone's ambiance order): the rhythm
// stops whatever lamps it followed. Cannot fail.
void appliquer_ambiance(appli::Appli& appli, moteur::Scene scene, double fondu);

}  // namespace lampes
