// The light effects of one lamp: the level and colour of steady light, breathing,
// blinking, heartbeat, candle, rainbow, storm and colour steps at a moment.
#include <algorithm>
#include <cmath>

#include "moteur/calcul.h"
#include "moteur/effet.h"
#include "moteur/hasard.h"

namespace moteur {

namespace {

// Gives one lamp's level, 0 to 1, and colour for a given moment, choosing a formula by effect and
// scaling its period by the speed. Nothing is kept between calls, so moments can be asked for in
// any order. Storms and colour steps number their periods by rounding down t / period and draw
// from that number, which holds a draw still for the whole period. Neighbouring step numbers are
// added as unsigned, so they wrap rather than overflow.
std::int64_t pas_voisin(std::int64_t k, std::int64_t d) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(k) + static_cast<std::uint64_t>(d));
}

NiveauCouleur coeur(const Reglage& r, double t, double c) {
  const double periode = 2.2 - 1.6 * c;
  const double p = partie_fractionnaire(t / periode);
  const double a = (p >= 0.0 && p < 0.14) ? 1.0 - p / 0.14 : 0.0;
  const double q = p - 0.22;
  const double b = (q >= 0.0 && q < 0.14) ? (1.0 - q / 0.14) * 0.65 : 0.0;
  return {std::max(a, b) * 0.92 + 0.08, r.couleur};
}

// A lightning falls in 70 % of the periods, at a random moment: two white flashes.
NiveauCouleur orage(const Reglage& r, double t, double c) {
  const double periode = 7.0 - 5.4 * c;
  const double plancher = std::floor(t / periode);
  const std::int64_t k = vers_i64(plancher);
  if (uniforme(compteur_de_pas(7, k)) < 0.7) {
    // The offset stays between 0.2 and periode - 0.6, so the second flash, over 0.35 s after it,
    // ends before the next period draws anew.
    const double o = (periode - 0.8) * uniforme(compteur_de_pas(8, k)) + 0.2;
    const double d = t - plancher * periode - o;
    if ((d >= 0.0 && d < 0.1) || (d >= 0.2 && d < 0.35)) return {1.0, COULEUR_ECLAIR};
  }
  return {0.12, r.couleur};
}

}  // namespace

NiveauCouleur couleur_multicolore(const Reglage& r, double t, std::uint64_t graine) {
  const double periode = 3.0 - 2.7 * echelle_vitesse(r.vitesse);
  const double s = t / periode;
  const double plancher = std::floor(s);
  const std::int64_t k = vers_i64(plancher);
  const double f = s - plancher;
  const Couleur4 actuelle = tirer_couleur(graine, k);
  const double passage = r.passage;
  // No passage means a hard cut; leaving here also keeps h above zero for the divisions below.
  if (std::isnan(passage) || passage <= 0.0) return {1.0, actuelle};
  const double h = std::min(passage, 1.0) / 2.0;
  if (r.passageSansNoir) {
    // The blend is centred on the step change: this branch brings the weight from 0 to 0.5 and the
    // next step's f < h branch carries it from 0.5 to 1, so the colour does not jump. With passage
    // 0.4, h is 0.2 and f = 0.9 gives 0.1 / 0.4 = 0.25 before smoothing.
    if (f >= 1.0 - h) {
      const double w = smoothstep(borner01((f - (1.0 - h)) / (2.0 * h)));
      return {1.0, melanger_couleurs(actuelle, tirer_couleur(graine, pas_voisin(k, 1)), w)};
    }
    if (f < h) {
      const double w = smoothstep(borner01((f + h) / (2.0 * h)));
      return {1.0, melanger_couleurs(tirer_couleur(graine, pas_voisin(k, -1)), actuelle, w)};
    }
    return {1.0, actuelle};
  }
  // The level is 0 on both sides of the step change, which hides the switch of colour.
  if (f < h) return {smoothstep(borner01(f / h)), actuelle};
  if (f > 1.0 - h) return {smoothstep(borner01((1.0 - f) / h)), actuelle};
  return {1.0, actuelle};
}

NiveauCouleur intensite_effet(const Reglage& r, double t, std::size_t i) {
  const double c = echelle_vitesse(r.vitesse);
  switch (r.effet) {
    case Effet::fixe:
      return {1.0, r.couleur};
    case Effet::respire: {
      const double periode = 10.0 - 8.8 * c;
      return {(0.5 - 0.5 * std::cos(DEUX_PI * t / periode)) * 0.88 + 0.12, r.couleur};
    }
    case Effet::clignote: {
      const double periode = 1.6 - 1.48 * c;
      return {partie_fractionnaire(t / periode) < 0.5 ? 1.0 : 0.0, r.couleur};
    }
    case Effet::coeur:
      return coeur(r, t, c);
    case Effet::bougie:
      // The lamp's index is part of the seed, so lamps flicker independently, between 0.45 and 1.
      return {bruit_lisse(static_cast<std::uint64_t>(i) + 100, t * (3.0 + 11.0 * c)) * 0.55 + 0.45, r.couleur};
    case Effet::arcEnCiel:
      return {1.0, teinte_en_couleur(0.13 * static_cast<double>(i) + t / (24.0 - 21.5 * c))};
    case Effet::orage:
      return orage(r, t, c);
    case Effet::multicolore:
      return couleur_multicolore(r, t, static_cast<std::uint64_t>(i) + 500);
  }
  return {1.0, r.couleur};
}

}  // namespace moteur
