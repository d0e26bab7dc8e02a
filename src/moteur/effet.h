// What one lamp shows for one setting at one moment: the level of every channel of its
// type (0..255 scale, unrounded), from its colour, strength, effect, movement, arm motion,
// zone drawing, wheel and pattern. Pure functions: the "random" effects draw from counters
// seeded by the lamp's index.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lampes/fiche_analysee.h"
#include "moteur/couleurs.h"
#include "moteur/pose/motorisation.h"
#include "moteur/reglage.h"

namespace moteur {

struct NiveauCouleur {
  double niveau;
  Couleur4 couleur;
};

// The colour steps of "multicolore": a colour every 3 s (speed 1) to 0.3 s (speed 10),
// with the passage through black or from colour to colour.
NiveauCouleur couleur_multicolore(const Reglage& r, double t, std::uint64_t graine);

// The effect's level 0..1 and colour.
NiveauCouleur intensite_effet(const Reglage& r, double t, std::size_t i);

// The rouge, vert, bleu and blanc channels of a zone (0: the type's zone-0 channels; a zone
// beyond the type's colour zones: none).
lampes::CouleursZone canaux_couleur_zone(const lampes::FicheAnalysee& f, std::size_t zone);

// The wheel value that shows a colour best (0 for an empty wheel).
double valeur_roue(const lampes::FicheAnalysee& f, const Couleur4& c);

// One level per channel of the type into `sortie` (at least as long as the channel list).
// `moteurs` are the motors that running rotations attach (null: none); `t` is never negative;
// `i` is the lamp's index in the engine's lamp list.
void calculer_effet(const lampes::FicheAnalysee& f, const Reglage& r, const Motorisation* moteurs,
                    double t, std::size_t i, std::span<double> sortie);
std::vector<double> calculer_effet(const lampes::FicheAnalysee& f, const Reglage& r, double t, std::size_t i);

}  // namespace moteur
