// The engine's patch: one entry per lamp whose type the library has, with where its
// channels start and whether they all fit in the universe, and the channel masks derived
// from it (channels that jump, channels the master level acts on, blocked channels).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "lampes/bibliotheque_fiches.h"
#include "lampes/lampe.h"
#include "moteur/trame.h"

namespace moteur {

struct LampeMoteur {
  bool placee = false;            // every channel of its type lies in 1..512
  std::size_t premier_canal = 0;  // adresse − 1
  std::string id;
  lampes::FichePartagee fiche;
  std::vector<char> gradables;    // est_canal_gradable for each channel of its type
};

// One entry per lamp whose type the library has, in list order; copies add nothing.
std::vector<LampeMoteur> preparer_lampes_moteur(const std::vector<lampes::LampeLue>& lampes,
                                                const lampes::BibliothequeFiches& bibliotheque);

// Channels of placed lamps whose role jumps instead of fading (strobe and codes 12 to 18).
Masque marquer_canaux_discrets(const std::vector<LampeMoteur>& lampes);
// Channels of placed lamps that the master level, blackout and strobe act on.
Masque marquer_canaux_gradables(const std::vector<LampeMoteur>& lampes);
// Channels of placed lamps whose role is blocked (code above 15).
Masque marquer_canaux_bloques(const std::vector<LampeMoteur>& lampes);

// Whether a role code jumps instead of fading.
bool est_code_discret(std::uint8_t code);

}  // namespace moteur
