// Hand-made analyses and lamp records for the synchro tests.
#include "aide_analyses.h"

#include <cmath>

namespace essai {

analyse::Analyse analyse_plate(double duree, std::uint8_t niveau) {
  analyse::Analyse a;
  a.format = 1;
  a.duree = duree;
  a.pas = 0.02;
  // The quotient is rounded, not truncated, since 0.02 has no exact binary form and a division may
  // land just under the whole number. Two seconds give 100 peaks.
  a.cretes.assign(static_cast<std::size_t>(std::llround(duree / 0.02)), niveau);
  return a;
}

analyse::Analyse analyse_battue(double duree, double ecart, std::size_t nombre, double debut, std::uint8_t force,
                                std::uint8_t niveau) {
  analyse::Analyse a = analyse_plate(duree, niveau);
  for (std::size_t i = 0; i < nombre; ++i) {
    // Rounding applies to each time, not to the gap, so errors don't add up: a gap of 1/3 s gives
    // 0.333, 0.667, 1.0.
    a.temps.push_back(std::round((debut + static_cast<double>(i) * ecart) * 1000.0) / 1000.0);
    a.forces.push_back(force);
  }
  return a;
}

void poser_niveau(analyse::Analyse& a, double debut, double fin, std::uint8_t niveau) {
  // The small margin keeps out a step that starts at `fin` but computes a hair below it. From 1 to
  // 2 s, steps 50 to 99 are set; a `fin` past the end stops at the last peak, and `debut` must not
  // be negative.
  for (std::size_t i = static_cast<std::size_t>(std::llround(debut / 0.02));
       i < a.cretes.size() && static_cast<double>(i) * 0.02 < fin - 1e-9; ++i)
    a.cretes[i] = niveau;
}

namespace {
analyse::LampeSynchro base(std::string id) {
  analyse::LampeSynchro l;
  // The name has to be built before `id` is moved from on the next line.
  l.nom = "Lampe " + id;
  l.id = std::move(id);
  l.zones = 1;
  return l;
}
}  // namespace

analyse::LampeSynchro lampe_libre(std::string id, std::uint64_t rang) {
  analyse::LampeSynchro l = base(std::move(id));
  l.rang = rang;
  return l;
}
analyse::LampeSynchro lampe_zones(std::string id, std::uint64_t zones) {
  analyse::LampeSynchro l = base(std::move(id));
  l.zones = zones;
  return l;
}
analyse::LampeSynchro lampe_roue(std::string id, std::vector<moteur::Couleur> roue) {
  analyse::LampeSynchro l = base(std::move(id));
  l.couleur = analyse::ModeCouleur::roue;
  l.roue = std::move(roue);
  return l;
}
analyse::LampeSynchro lampe_teinte(std::string id) {
  analyse::LampeSynchro l = base(std::move(id));
  l.couleur = analyse::ModeCouleur::aucune;
  return l;
}
analyse::LampeSynchro lampe_orientable(std::string id, std::uint64_t bras) {
  analyse::LampeSynchro l = base(std::move(id));
  l.pointe = true;
  l.bras = bras;
  return l;
}

}  // namespace essai
