// Silent stretches, beat period, beat grid and steady beat of one music.
#include "analyse/grille_temps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace analyse {

// Finds the quiet stretches of a music and lays a grid of beats and bars over it. The period comes
// from a histogram of the gaps between beats; then an anchor beat is chosen and the grid walked
// from it both ways, snapping to detected beats. The share of points that snapped, outside the
// silences, helps decide whether this grid is kept or a regular one takes its place. The searches
// rely on `temps` being ascending, and `nb` must not exceed the length of `temps` or `forces`.
std::vector<Silence> silences(const Analyse& a) {
  std::vector<Silence> resultat;
  std::uint8_t plus_fort = 0;
  for (const std::uint8_t c : a.cretes) plus_fort = std::max(plus_fort, c);
  // When all peaks are 0 the threshold is 0 and no frame is below it, so such a music has no
  // stretch.
  const double seuil = 0.04 * plus_fort;
  const double pas = a.pas > 0 ? a.pas : 0.02;
  const double minimum = std::round(1.0 / pas);
  std::size_t debut_course = 0;
  bool dans_course = false;
  for (std::size_t i = 0; i <= a.cretes.size(); ++i) {
    // One step past the end, 255 closes a stretch that runs to the last frame.
    const double octet = i < a.cretes.size() ? a.cretes[i] : 255.0;
    if (octet < seuil) {
      if (!dans_course) debut_course = i;
      dans_course = true;
    } else if (dans_course) {
      dans_course = false;
      if (static_cast<double>(i - debut_course) >= minimum)
        resultat.push_back({debut_course * pas, std::min(i * pas, a.duree)});
    }
  }
  return resultat;
}

namespace {

// Bins of 5 ms from 0 to 2 s, both included: 2 / 0.005 = 400.
constexpr std::size_t NB_CASES = 401;
using Histogramme = std::array<double, NB_CASES>;

// A detected beat keeps 0.28 s from the one before, so no more than 8 beats fall within 2 s
// of a beat; beats packed far closer than that (a damaged cache) would make the pair loop
// quadratic, and stop the computation instead.
constexpr std::size_t MAX_TEMPS_EN_DEUX_SECONDES = 64;

Histogramme histogramme_des_ecarts(const Analyse& a, std::size_t nb) {
  Histogramme h{};
  for (std::size_t i = 0; i < nb; ++i) {
    for (std::size_t j = i + 1; j < nb; ++j) {
      const double g = a.temps[j] - a.temps[i];
      if (g > 2.0) break;
      if (j - i > MAX_TEMPS_EN_DEUX_SECONDES) throw std::length_error("temps de la musique trop serrés");
      // A gap of 0.5 s goes to bin 100; two beats of strength 255 add 1 to it.
      const double b = std::round(std::max(g, 0.0) / 0.005);
      if (b < static_cast<double>(NB_CASES))
        h[static_cast<std::size_t>(b)] += static_cast<double>(unsigned{a.forces[i]} * unsigned{a.forces[j]}) / 65025.0;
    }
  }
  return h;
}

// The sum of the bins whose centre lies near x.
double somme_fenetre(const Histogramme& h, double x) {
  // The 0.025 s floor holds up to x = 1.25, beyond which the width grows with x.
  const double largeur = std::max(0.02 * x, 0.025);
  double s = 0;
  for (std::size_t b = 0; b < NB_CASES; ++b)
    if (std::abs(0.005 * static_cast<double>(b) - x) <= largeur) s += h[b];
  return s;
}

double meilleure_periode(const Histogramme& h) {
  double meilleure = 0.5, meilleur_score = 0;
  for (int k = 0; k < 135; ++k) {
    const double p = std::min(0.333 + 0.005 * k, 1.0);
    const double octaves = std::log2(2 * p);
    // Favours periods near 0.5 s: the weight is 1 there and about 0.61 at 1 s, an octave away.
    const double poids = std::exp(-0.5 * (octaves * octaves));
    const double score =
        (somme_fenetre(h, p) + 0.5 * somme_fenetre(h, 2 * p) + 0.25 * somme_fenetre(h, 3 * p) +
         0.5 * somme_fenetre(h, p / 2)) *
        poids;
    // With no score above 0 the period stays at 0.5; on a tie the shorter candidate stays.
    if (score > meilleur_score) {
      meilleur_score = score;
      meilleure = p;
    }
  }
  return meilleure;
}

double apres_division(const Histogramme& h, double p) {
  // A period of 0.8 s becomes 0.4 when the gaps near 0.4 weigh at least half of those near 0.8.
  if (p > 0.667 && p / 2 >= 0.333 && somme_fenetre(h, p / 2) >= 0.5 * somme_fenetre(h, p)) return p / 2;
  return p;
}

double periode_affinee(const Analyse& a, std::size_t nb, double p) {
  const double tolerance = 0.12 * p;
  double somme = 0;
  std::size_t nombre = 0;
  for (std::size_t i = 0; i + 1 < nb; ++i) {
    const double g = a.temps[i + 1] - a.temps[i];
    // Only gaps between neighbouring beats within 12 % count: for 0.5 s, those from 0.44 to 0.56.
    if (std::abs(g - p) <= tolerance) {
      somme += g;
      ++nombre;
    }
  }
  if (nombre == 0) return p;
  return std::min(1.05, std::max(0.32, somme / static_cast<double>(nombre)));
}

// The first index f < nb with temps[f] >= e (nb when none).
std::size_t premier_pas_avant(std::span<const double> temps, std::size_t nb, double e) {
  std::size_t bas = 0, haut = nb;
  while (bas < haut) {
    const std::size_t milieu = bas + (haut - bas) / 2;
    if (temps[milieu] < e)
      bas = milieu + 1;
    else
      haut = milieu;
  }
  return bas;
}

std::size_t ancre_de_grille(const Analyse& a, std::size_t nb) {
  std::vector<std::uint8_t> triees(a.forces.begin(), a.forces.begin() + static_cast<std::ptrdiff_t>(nb));
  std::sort(triees.begin(), triees.end());
  // Needs at least one beat; the caller makes sure of two.
  const std::uint8_t mediane = triees[nb / 2];
  // The first second is skipped. When all strengths are equal none exceeds the median, so the
  // second pass accepts the median itself.
  for (std::size_t i = 0; i < nb; ++i)
    if (a.temps[i] >= 1.0 && a.forces[i] > mediane) return i;
  for (std::size_t i = 0; i < nb; ++i)
    if (a.temps[i] >= 1.0 && a.forces[i] >= mediane) return i;
  return 0;
}

bool dans_un_silence(const std::vector<Silence>& silencieux, double t) {
  // The last stretch starting at or before t (the stretches are in time order).
  const auto it = std::upper_bound(silencieux.begin(), silencieux.end(), t,
                                   [](double x, const Silence& s) { return x < s.debut; });
  return it != silencieux.begin() && t < std::prev(it)->fin;
}

double calage_de(const std::vector<PointGrille>& points, const std::vector<Silence>& silencieux) {
  std::size_t dehors = 0, sur_temps = 0;
  for (const PointGrille& p : points) {
    if (dans_un_silence(silencieux, p.t)) continue;
    ++dehors;
    if (p.sur_temps) ++sur_temps;
  }
  // No point outside the silences gives 0, which leads to the regular grid.
  return dehors == 0 ? 0.0 : static_cast<double>(sur_temps) / static_cast<double>(dehors);
}

std::size_t phase_des_mesures(const std::vector<PointGrille>& points, const Analyse& a) {
  std::array<std::uint64_t, 4> sommes{};
  // Predicted points are left out: their `indice` is a placeholder 0, not a beat.
  for (std::size_t i = 0; i < points.size(); ++i)
    if (points[i].sur_temps) sommes[i % 4] += a.forces[points[i].indice];
  std::size_t phase = 0;
  for (std::size_t p = 1; p < 4; ++p)
    if (sommes[p] > sommes[phase]) phase = p;
  return phase;
}

}  // namespace

Tempo tempo_de(const Analyse& a, std::size_t nb) {
  Tempo t;
  if (nb < 2) return t;
  const Histogramme h = histogramme_des_ecarts(a, nb);
  t.meilleure = meilleure_periode(h);
  t.divisee = apres_division(h, t.meilleure);
  t.periode = periode_affinee(a, nb, t.divisee);
  return t;
}

double periode_de_temps(const Analyse& a, std::size_t nb) { return tempo_de(a, nb).periode; }

std::vector<PointGrille> suivre_temps(std::span<const double> temps, std::size_t nb, std::size_t ancre,
                                      double periode, double limite, int direction) {
  std::vector<PointGrille> points;
  double precedent = temps[ancre];
  double ecart = periode;
  while (true) {
    const double e = precedent + direction * ecart;
    // The small margin keeps a point that rounding put just below 0; if unmatched, it is set to 0
    // further down.
    if (e < -0.000001 || e > limite || points.size() > MAX_POINTS_MARCHE) break;
    const std::size_t f = premier_pas_avant(temps, nb, e);
    std::optional<std::size_t> trouve;
    // Only the beats on either side of e can be the nearest; at equal distance the earlier one
    // stays.
    if (f >= 1 && std::abs(temps[f - 1] - e) <= 0.07) trouve = f - 1;
    if (f < nb && std::abs(temps[f] - e) <= 0.07 &&
        (!trouve || std::abs(temps[f] - e) < std::abs(temps[*trouve] - e)))
      trouve = f;
    if (trouve) {
      const double t = temps[*trouve];
      points.push_back({t, true, *trouve});
      // The step follows the music slowly and stays within 3 % of the period: for 0.5 s, a first
      // gap of 0.56 gives 0.8 × 0.5 + 0.2 × 0.56 = 0.512. A predicted point leaves it as it was.
      ecart = std::min(1.03 * periode, std::max(0.97 * periode, 0.8 * ecart + 0.2 * std::abs(t - precedent)));
      precedent = t;
    } else {
      const double t = std::max(e, 0.0);
      points.push_back({t, false, 0});
      precedent = t;
    }
  }
  return points;
}

std::vector<double> grille_reguliere(double a, double b) {
  std::vector<double> temps;
  if (!(b > 0)) return temps;
  if (!(a > 0) || !(b / a <= static_cast<double>(MAX_POINTS_REGULIERS)))
    throw std::length_error("grille de temps trop longue");
  // Multiplying instead of adding keeps rounding errors from piling up.
  for (std::size_t k = 0; static_cast<double>(k) * a < b; ++k) temps.push_back(static_cast<double>(k) * a);
  return temps;
}

GrilleTemps grille_de_temps(const Analyse& a, const std::vector<Silence>& silencieux) {
  const std::size_t nb = nombre_de_temps(a);
  const double d = a.duree;
  std::vector<PointGrille> points;
  double periode = 0.5;
  if (nb >= 2) {
    periode = periode_de_temps(a, nb);
    const std::size_t ancre = ancre_de_grille(a, nb);
    points = suivre_temps(a.temps, nb, ancre, periode, d, -1);
    // The backward walk runs from late to early and neither walk adds the anchor, so reversing and
    // placing it between them gives time order.
    std::reverse(points.begin(), points.end());
    points.push_back({a.temps[ancre], true, ancre});
    std::vector<PointGrille> avant = suivre_temps(a.temps, nb, ancre, periode, d, +1);
    points.insert(points.end(), avant.begin(), avant.end());
  }
  GrilleTemps g;
  g.calage = calage_de(points, silencieux);
  // The measured `calage` is kept even when the regular grid is chosen.
  if (nb < 16 || g.calage < 0.35) {
    g.temps = grille_reguliere(0.5, d);
    g.mesures = grille_reguliere(2.0, d);
    g.periode = 0.5;
    g.battue = false;
    return g;
  }
  const std::size_t phase = phase_des_mesures(points, a);
  for (std::size_t i = 0; i < points.size(); ++i) {
    g.temps.push_back(points[i].t);
    // Same index as in `phase_des_mesures`: phase 2 starts bars at points 2, 6, 10.
    if (i % 4 == phase) g.mesures.push_back(points[i].t);
  }
  g.periode = periode;
  g.battue = true;
  return g;
}

}  // namespace analyse
