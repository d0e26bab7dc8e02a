// The half-second curves of the passages: loudness, beat density, their combination, and
// the means and scalings read over them.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analyse/passages.h"
#include "commun/reels.h"

namespace analyse {

// Turns the peaks and beats of a music into curves with one value per half second. The combined
// curve takes loudness and beat density through the same two steps, smoothing then scaling to
// 0..1, and adds them with weights. The number of samples comes from the duration alone, so both
// have the same length even where peaks or beats are lacking.
std::size_t nombre_de_demi_secondes(double duree) {
  const double n = std::ceil(2 * duree);
  // Written with a negation so that a NaN duration also gives no samples; +infinity reaches the
  // throw below.
  if (!(n > 0)) return 0;
  if (!(n <= static_cast<double>(MAX_DEMI_SECONDES))) throw std::length_error("musique trop longue pour ses courbes");
  return static_cast<std::size_t>(n);
}

std::vector<double> energie_par_demi_seconde(const Analyse& a) {
  const std::size_t n = nombre_de_demi_secondes(a.duree);
  // Peaks per half second: a step of 0.02 s gives 25, and a step too long for that still gives 1.
  const double largeur = !(a.pas > 0) ? 25.0 : std::max(1.0, std::round(0.5 / a.pas));
  const std::size_t taille = a.cretes.size();
  std::vector<double> e(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t debut = commun::indice_borne(largeur * static_cast<double>(i), taille);
    const std::size_t fin = commun::indice_borne(largeur * static_cast<double>(i + 1), taille);
    // The peaks may end before the duration does; such samples keep 0.
    if (debut >= fin) continue;
    std::uint64_t somme = 0;
    for (std::size_t k = debut; k < fin; ++k) somme += a.cretes[k];
    e[i] = static_cast<double>(somme) / static_cast<double>(fin - debut);
  }
  return e;
}

namespace {

// Sum of the strengths of the beats within 2 s of each sample's centre, divided by 1020.
std::vector<double> densite_de_temps(const Analyse& a, std::size_t nb, std::size_t n) {
  std::vector<double> bd(n, 0.0);
  std::size_t bas = 0, haut = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Sample 0 is centred on 0.25 s. `bas` and `haut` only move forward with the centre, which
    // relies on `temps` being ascending.
    const double centre = (static_cast<double>(i) + 0.5) * 0.5;
    while (bas < nb && a.temps[bas] < centre - 2) ++bas;
    haut = std::max(haut, bas);
    while (haut < nb && a.temps[haut] <= centre + 2) ++haut;
    std::uint64_t somme = 0;
    for (std::size_t j = bas; j < haut; ++j) somme += a.forces[j];
    bd[i] = static_cast<double>(somme) / 1020.0;
  }
  return bd;
}

}  // namespace

std::vector<double> moyenne_glissante(const std::vector<double>& x, std::size_t r) {
  const std::size_t n = x.size();
  std::vector<double> y(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t debut = i >= r ? i - r : 0;
    // An empty curve never gets here, so n - 1 cannot wrap. The window shrinks at the ends: with r
    // = 4, sample 0 of a long curve averages 5 values, not 9.
    const std::size_t fin = std::min(n - 1, i + r);
    double somme = 0;
    for (std::size_t k = debut; k <= fin; ++k) somme += x[k];
    y[i] = somme / static_cast<double>(fin - debut + 1);
  }
  return y;
}

std::vector<double> normaliser_par_centiles(const std::vector<double>& v) {
  if (v.empty()) return {};
  std::vector<double> s = v;
  std::stable_sort(s.begin(), s.end(), [](double a, double b) { return commun::avant_ordre_total(a, b); });
  const double m = static_cast<double>(v.size() - 1);
  // With 11 values these are the sorted values 1 and 9, so a lone extreme does not set the scale;
  // a flat curve becomes 0.5 throughout.
  const double bas = s[static_cast<std::size_t>(std::round(0.1 * m))];
  const double haut = s[static_cast<std::size_t>(std::round(0.9 * m))];
  std::vector<double> r(v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    r[i] = haut - bas < 0.000000001 ? 0.5 : std::min(1.0, std::max(0.0, (v[i] - bas) / (haut - bas)));
  return r;
}

double moyenne_sur(const std::vector<float>& c, double a, double b) {
  const std::size_t n = c.size();
  if (n == 0) return 0;
  // Takes the samples whose centre lies in [a, b): 1 to 2 s gives samples 2 and 3, centred on 1.25
  // and 1.75.
  const std::size_t debut = commun::indice_borne(std::ceil(2 * a - 0.5), n);
  const std::size_t fin = commun::indice_borne(std::ceil(2 * b - 0.5), n);
  if (debut < fin) {
    double somme = 0;
    for (std::size_t k = debut; k < fin; ++k) somme += static_cast<double>(c[k]);
    return somme / static_cast<double>(fin - debut);
  }
  // A span holding no centre reads the sample around its start: 1.3 to 1.4 s gives sample 2.
  return c[commun::indice_borne(std::floor(2 * std::max(a, 0.0)), n - 1)];
}

std::vector<float> courbe_combinee(const Analyse& a, std::size_t nb) {
  const std::vector<double> e = energie_par_demi_seconde(a);
  const std::vector<double> es = normaliser_par_centiles(moyenne_glissante(e, 4));
  const std::vector<double> bs = normaliser_par_centiles(moyenne_glissante(densite_de_temps(a, nb, e.size()), 4));
  std::vector<float> c(std::min(es.size(), bs.size()));
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = static_cast<float>(0.6 * es[i] + 0.4 * bs[i]);
  return c;
}

}  // namespace analyse
