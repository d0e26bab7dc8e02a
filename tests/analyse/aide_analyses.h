// Test helpers of the synchro: analyses made by hand (steady beats, loudness shapes) and
// lamps of each family.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "analyse/analyse.h"
#include "analyse/lampes_synchro.h"

namespace essai {

// `duree` seconds of peaks at `niveau`, no beat.
analyse::Analyse analyse_plate(double duree, std::uint8_t niveau = 100);

// `nombre` beats of strength `force`, one every `ecart` s from `debut` (whole thousandths),
// over peaks at `niveau` lasting `duree`.
analyse::Analyse analyse_battue(double duree, double ecart, std::size_t nombre, double debut = 0.0,
                                std::uint8_t force = 200, std::uint8_t niveau = 100);

// Sets the peaks of [debut, fin) to `niveau`.
void poser_niveau(analyse::Analyse& a, double debut, double fin, std::uint8_t niveau);

// A lamp record of each accent kind and family.
analyse::LampeSynchro lampe_libre(std::string id, std::uint64_t rang = 0);
analyse::LampeSynchro lampe_zones(std::string id, std::uint64_t zones = 8);
analyse::LampeSynchro lampe_roue(std::string id, std::vector<moteur::Couleur> roue);
analyse::LampeSynchro lampe_teinte(std::string id);
analyse::LampeSynchro lampe_orientable(std::string id, std::uint64_t bras = 0);

}  // namespace essai
