// Speed grades from wanted periods (the engine's speed rule turned round), and the setting of
// one lamp for one kind of passage.
#pragma once
#include <optional>
#include <utility>

#include "analyse/contexte_synchro.h"
#include "analyse/couleurs_synchro.h"
#include "analyse/lampes_synchro.h"
#include "analyse/passages.h"
#include "moteur/reglage.h"

namespace analyse {

// The grade (1 to 10, fraction kept) whose period is `periode` seconds; none for a kind
// without a period (fixe, bougie, orage; uni) or a period outside the engine's range.
std::optional<float> vitesse_d_effet(moteur::Effet effet, double periode);
std::optional<float> vitesse_de_dessin(moteur::Dessin dessin, double periode);

// The first grade found halving, then doubling, the period (eight steps each); 4.0 when none.
float vitesse_d_effet_proche(moteur::Effet effet, double periode);
float vitesse_de_dessin_proche(moteur::Dessin dessin, double periode);
float vitesse_de_mouvement_proche(double periode);

// Where the lamp points in the document's scene (each coordinate within 0..1, 0.5 when not
// finite); the middle when the scene has no entry for it.
std::pair<float, float> pointage_de_scene(const LampeSynchro& lampe);

// The lamp's setting for a passage kind, with its pair already fitted to it; none above
// Pause, and none for a single-hue lamp in a Pause.
std::optional<moteur::Reglage> reglage_de_passage(const LampeSynchro& lampe, SortePassage sorte,
                                                  const PaireCouleurs& paire, const ContexteSynchro& contexte);

}  // namespace analyse
