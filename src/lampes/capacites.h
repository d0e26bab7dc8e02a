// What a lamp type can do, as the screen reads it: colour mode, wheel, patterns, zones,
// arms, pointing, rotations, motors and button gaits.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "lampes/fiche_analysee.h"
#include "lampes/mouvements.h"

namespace lampes {

// The gaits of one button.
struct AllureCapacite {
  std::string bouton;
  std::vector<std::string> noms;
  std::size_t defaut = 0;  // rank of the gait played when the lamp's gait chooses none
  std::string aide;
  bool operator==(const AllureCapacite&) const = default;
};

struct Capacites {
  std::string couleur;              // "libre", "roue" or "aucune"
  std::vector<Cran> roue;           // sorted wheel when couleur is not "libre"
  std::vector<std::string> motifs;  // pattern names when a zone-0 motifs channel exists
  std::size_t zones = 0;
  bool pointe = false;
  std::size_t bras = 0;
  std::vector<RotationPossible> rotations;
  bool sens = false;
  std::vector<RotationPossible> moteurs;
  std::vector<AllureCapacite> allures;
  bool operator==(const Capacites&) const = default;
};

// Everything the lamp can turn on: its buttons, then the head's movements, then its arms
// and, with two arms or more, the arm dances.
std::vector<RotationPossible> mouvements_possibles(const FicheAnalysee& f);

Capacites lister_moteurs(const FicheAnalysee& f);

}  // namespace lampes
