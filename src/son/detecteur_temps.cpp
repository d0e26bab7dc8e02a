// The beat detector's arithmetic, in the order: per sample the filter and the
// two sums (header), per hop the mean and spread of the history and the four tests in order.
#include "son/detecteur_temps.h"

#include <algorithm>
#include <cmath>

#include "donnees/choix_rythme.h"

namespace son {
namespace {

// The s-th entry for sensitivities 1..10, as literals: from 5 on each is 0.8 times the one
// before, written out so that no rounding of repeated products creeps in.
constexpr std::array<double, 10> table_b = {2.25, 2.0, 1.55, 1.33, 1.0, 0.8, 0.64, 0.512, 0.4096, 0.32768};

// Rounded to the nearest integer, halves away from zero; a negative result becomes 0.
std::uint64_t arrondi_naturel(double x) {
  const double r = std::round(x);
  return r > 0 ? static_cast<std::uint64_t>(r) : 0;
}

}  // namespace

double plancher_entree(Entree entree) { return entree == Entree::micro ? plancher_micro : plancher_sortie; }

ParametresDetecteur parametres_detecteur(std::optional<double> sensibilite) {
  const double b = table_b[static_cast<std::size_t>(donnees::sensibilite_bornee(sensibilite) - 1)];
  return {1.5 * b, 1.0 + 0.3 * b, b * b};
}

DetecteurTemps creer_detecteur(std::uint32_t f, double ecarts, double rapport, double plancher) {
  const double fr = static_cast<double>(std::max<std::uint32_t>(f, 1));
  DetecteurTemps d;
  d.coef_passe_bas = 1.0 - std::exp(-deux_pi_250 / fr);
  d.refractaire = arrondi_naturel(0.28 * fr);
  d.taille_pas = std::max<std::uint64_t>(1, arrondi_naturel(512.0 * fr / 22050.0));
  d.plancher = plancher;
  d.ecarts = ecarts;
  d.rapport = rapport;
  return d;
}

JugementPas juger_temps_fort(DetecteurTemps& d) {
  const double n_pas = static_cast<double>(d.taille_pas);
  const double c = d.somme_basse / n_pas;
  const double e = d.somme_pleine / n_pas;
  d.dans_pas = 0;
  d.somme_basse = 0;
  d.somme_pleine = 0;

  JugementPas j;
  j.energie = e;
  if (d.nombre >= pas_rodage) {
    const double n = static_cast<double>(d.nombre);
    double somme = 0;
    for (std::uint64_t i = 0; i < d.nombre; ++i) somme += d.historique[i];
    const double m = somme / n;
    double ecarts2 = 0;
    for (std::uint64_t i = 0; i < d.nombre; ++i) ecarts2 += (d.historique[i] - m) * (d.historique[i] - m);
    const double sigma = std::sqrt(ecarts2 / n);
    j.temps_fort = e > d.plancher && c > m + d.ecarts * sigma &&
                   (!d.dernier_temps_fort || d.echantillons_vus - *d.dernier_temps_fort >= d.refractaire) &&
                   c > d.rapport * m;
    if (j.temps_fort) {
      d.dernier_temps_fort = d.echantillons_vus;
      j.force = std::clamp((c / m - 1.0) / 2.0, 0.35, 1.0);
    }
  }
  d.historique[d.position] = c;
  d.position = (d.position + 1) % pas_historique;
  d.nombre = std::min<std::uint64_t>(d.nombre + 1, pas_historique);
  return j;
}

}  // namespace son
