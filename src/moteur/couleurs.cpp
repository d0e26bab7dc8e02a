// Random colour steps, the hue circle and colour mixing.
#include "moteur/couleurs.h"

#include <cmath>

#include "moteur/calcul.h"
#include "moteur/hasard.h"

namespace moteur {

namespace {
// The mask keeps the index within the eight entries even if the product were to reach 8.
std::uint8_t indice_de(double u, double n) { return static_cast<std::uint8_t>(vers_i64(std::floor(u * n)) & 7); }
}  // namespace

std::uint8_t tirer_indice(std::uint64_t graine, std::int64_t k) {
  const std::uint64_t z = compteur_de_pas(graine, k);
  std::uint8_t indice = indice_de(uniforme(z), 8.0);
  // The subtraction is done unsigned because k − 1 would overflow for the smallest signed value;
  // here it wraps.
  const std::uint8_t precedent = indice_de(uniforme(compteur_de_pas(graine, static_cast<std::int64_t>(static_cast<std::uint64_t>(k) - 1))), 8.0);
  if (indice == precedent) {
    indice = static_cast<std::uint8_t>((indice + 1 + vers_i64(std::floor(uniforme(z + 1) * 7.0))) & 7);
  }
  return indice;
}

Couleur4 tirer_couleur(std::uint64_t graine, std::int64_t k) { return TABLE_COULEURS[tirer_indice(graine, k)]; }

Couleur4 teinte_en_couleur(double teinte) {
  double x = std::fmod(teinte, 1.0);
  // fmod keeps the sign of its input, so a hue of -0.25 is brought to 0.75.
  if (x < 0.0) x += 1.0;
  // The circle has six sectors, with f rising and q falling inside each. A hue of 0.25 gives s =
  // 1.5, sector 1, f = q = 0.5 and the colour {128, 255, 0, 0}.
  const double s = 6.0 * x;
  const double f = s - std::floor(s);
  const double q = 1.0 - f;
  double r = 0, v = 0, b = 0;
  switch (vers_i64(std::floor(s)) % 6) {  // 6 only when x rounded up to 1: the same hue as 0
    case 0: r = 1; v = f; b = 0; break;
    case 1: r = q; v = 1; b = 0; break;
    case 2: r = 0; v = 1; b = f; break;
    case 3: r = 0; v = q; b = 1; break;
    case 4: r = f; v = 0; b = 1; break;
    default: r = 1; v = 0; b = q; break;
  }
  return {octet_de_niveau(r * 255.0), octet_de_niveau(v * 255.0), octet_de_niveau(b * 255.0), 0};
}

Couleur4 melanger_couleurs(const Couleur4& a, const Couleur4& b, double w) {
  Couleur4 c{};
  for (std::size_t k = 0; k < 4; ++k) {
    // From 200 to 100 with w = 0.25 gives 175. A weight outside 0..1 is not refused; the result is
    // clamped to a byte.
    c[k] = octet_de_niveau(a[k] + (static_cast<double>(b[k]) - a[k]) * w);
  }
  return c;
}

Couleur3 melanger_blanc(std::uint8_t r, std::uint8_t v, std::uint8_t b, std::uint8_t w) {
  // The three factors decrease, which tints the white: full white alone gives 229, 216, 191.
  return {octet_tronque(r + 0.9 * w), octet_tronque(v + 0.85 * w), octet_tronque(b + 0.75 * w)};
}

}  // namespace moteur
