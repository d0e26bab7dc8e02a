// The colours that show an ambiance on a phone: up to four "#rrggbb" texts taken from its lit
// lamps in lamp-id order, white folded into red, green and blue.
#pragma once
#include <string>
#include <vector>

#include "moteur/reglage.h"

namespace telecommande {

inline constexpr std::size_t kCouleursParAmbiance = 4;

// Walks the scene's lamps in id order, skipping lamps that are off or whose strength is not
// above 0 (NaN included); a lamp of changing colours (`arcEnCiel`, `multicolore`) gives red,
// cyan and violet, any other its own colour. Each colour is written with
// c + 0.85 × w (32-bit reals, bounded to 0..255, cut to its whole part) per component; a
// text already listed is skipped, and at most four are kept.
std::vector<std::string> couleurs_ambiance(const moteur::Scene& scene);

// "#" and the three components of [r, g, b, w] after the white is folded in.
std::string texte_couleur_telephone(const moteur::Couleur& couleur);

}  // namespace telecommande
