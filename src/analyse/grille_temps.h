// How a music moves, from its analysis alone: its silent stretches, its beat period, the
// grid of its beats and bars, and whether it has a steady beat. Pure computation.
#pragma once
#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "analyse/analyse.h"

namespace analyse {

// The tolerance of the time computations, in seconds: instants closer than this are one.
inline constexpr double EPS = 0.000001;

// A silent stretch, in seconds.
struct Silence {
  double debut = 0;
  double fin = 0;
  bool operator==(const Silence&) const = default;
};

// One point of the beat grid: on a detected beat (`indice` into `temps`) or predicted.
struct PointGrille {
  double t = 0;
  bool sur_temps = false;
  std::size_t indice = 0;
};

struct GrilleTemps {
  std::vector<double> temps;    // the grid's beats, ascending
  std::vector<double> mesures;  // the bar starts, ascending
  double periode = 0.5;         // the beat period P, seconds
  double calage = 0;            // share of the beats outside silences that sit on a detected beat
  bool battue = false;          // a steady beat was found
};

// The most grid points one walk of `suivre_temps` places.
inline constexpr std::size_t MAX_POINTS_MARCHE = 1'000'000;

// Runs of peak frames below 4 % of the loudest, at least one second long.
std::vector<Silence> silences(const Analyse& a);

// The steps of the tempo search from the first `nb` beats: the best candidate, the period
// after the halving test, and the period refined on the beat gaps near it. Throws
// std::length_error when more than 64 beats follow one within 2 s (no detected music has
// more than 8).
struct Tempo {
  double meilleure = 0.5;
  double divisee = 0.5;
  double periode = 0.5;
};
Tempo tempo_de(const Analyse& a, std::size_t nb);

// The beat period (tempo search, halving, refinement); 0.5 when there are fewer than 2 beats.
double periode_de_temps(const Analyse& a, std::size_t nb);

// The grid points from beat `ancre`, one period after another in `direction` (+1 or −1),
// each drawn to a detected beat within 0.07 s, up to `limite` (forward) or 0 (backward).
std::vector<PointGrille> suivre_temps(std::span<const double> temps, std::size_t nb, std::size_t ancre,
                                      double periode, double limite, int direction);

// 0, a, 2a, … strictly below b, the k-th as k × a. Throws std::length_error beyond
// `MAX_POINTS_REGULIERS` times (a length no music has).
std::vector<double> grille_reguliere(double a, double b);
inline constexpr std::size_t MAX_POINTS_REGULIERS = 4'000'000;

GrilleTemps grille_de_temps(const Analyse& a, const std::vector<Silence>& silencieux);

// The number of beats used: the shorter of `temps` and `forces`.
inline std::size_t nombre_de_temps(const Analyse& a) { return std::min(a.temps.size(), a.forces.size()); }

}  // namespace analyse
