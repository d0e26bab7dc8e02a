// Running rotations and gaits applied to one lamp: motor and figure rotations turned into
// settings of a copy of its scene settings, and running buttons written into the levels.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "moteur/allure.h"
#include "lampes/fiche_analysee.h"
#include "moteur/pose/motorisation.h"
#include "moteur/reglage.h"
#include "moteur/trame.h"

namespace moteur {

// Lamp id → ids of the rotations running on it, in the order they were started.
using Rotations = std::map<std::string, std::vector<std::string>>;

// Applies the lamp's rotation ids, in list order, to `r` (a copy of its settings) and `m`
// (its motors, empty on entry). `allure` is the lamp's gait, or null.
void appliquer_rotations_lampe(const lampes::FicheAnalysee& f, const std::vector<std::string>& ids,
                               const moteur::Allure* allure, Reglage& r, Motorisation& m);

// Writes the poses of the lamp's running buttons (the chosen gait's, or the button's own)
// into the levels from `premier_canal`; blocked channels and positions outside the type
// are skipped. Not scaled by the master level or the blackout.
void poser_boutons_lampe(const lampes::FicheAnalysee& f, std::size_t premier_canal,
                         const std::vector<std::string>& ids, const moteur::Allure* allure, Niveaux& niveaux);

}  // namespace moteur
