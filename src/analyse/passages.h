// The passages of a music (opening, quiet, verse, build-up, loud, gap, silence, fading end),
// cut from its loudness and beat density on curves of two samples a second. Pure computation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "analyse/analyse.h"
#include "analyse/grille_temps.h"

namespace analyse {

enum class SortePassage : std::uint8_t { Intro, Calme, Couplet, Montee, Fort, Refrain, Pause, Silence, Fin };

// "Intro", "Calme", "Couplet", "Montée", "Fort", "Refrain", "Pause", "Silence", "Fin".
std::string_view nom_de_sorte(SortePassage s);

// Calme, Couplet and Fort: the kinds that short passages merge by.
bool sorte_de_niveau(SortePassage s);

struct Passage {
  double debut = 0;
  double fin = 0;
  SortePassage sorte = SortePassage::Calme;
  bool operator==(const Passage&) const = default;
};

// The number of half-second samples of a music: ⌈2 × duree⌉, 0 when that is negative.
// Throws std::length_error beyond `MAX_DEMI_SECONDES` (a length no music has).
std::size_t nombre_de_demi_secondes(double duree);
inline constexpr std::size_t MAX_DEMI_SECONDES = 4'000'000;

// Mean peak byte of each half second.
std::vector<double> energie_par_demi_seconde(const Analyse& a);
// Centred mean over 2r + 1 samples, shortened at both ends.
std::vector<double> moyenne_glissante(const std::vector<double>& x, std::size_t r);
// Scaled to 0..1 by the 10th and 90th percentiles; 0.5 everywhere when they are equal.
std::vector<double> normaliser_par_centiles(const std::vector<double>& v);
// Mean of the samples of C centred in [a, b); the nearest sample when none is.
double moyenne_sur(const std::vector<float>& c, double a, double b);
// The combined curve C: 0.6 × scaled loudness + 0.4 × scaled beat density.
std::vector<float> courbe_combinee(const Analyse& a, std::size_t nb);

void fusionner_pareils(std::vector<Passage>& passages);
// Indices of the passages just before and after i that are of a level kind.
std::vector<std::size_t> voisins_fusionnables(const std::vector<Passage>& passages, std::size_t i);
void absorber_courts(std::vector<Passage>& passages, const std::vector<float>& c, double minimum);
// Paints the kind over [a, b], cutting what it covers.
void poser_passage(std::vector<Passage>& passages, double a, double b, SortePassage sorte);

std::vector<Passage> decouper_passages(const Analyse& a, const GrilleTemps& g, std::size_t nb);

}  // namespace analyse
