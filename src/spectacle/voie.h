// The lanes of a hand-made act: a lane (`Voie`) drives some lamps with a time-ordered list
// of blocks (`Bloc`), each block a span of music during which those lamps take one setting.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "moteur/reglage.h"

namespace spectacle {

struct Bloc {
  std::string id;          // unique in the whole act after cleaning
  double debut = 0;        // seconds of music
  double duree = 0;        // seconds
  std::string nom;
  moteur::Reglage reglage;
  double arrivee = 0;      // entry fade, seconds
  double depart = 0;       // exit fade, seconds
  std::vector<std::string> boutons;
  bool operator==(const Bloc&) const = default;
};

struct Voie {
  std::string id;          // unique in the act after cleaning
  std::string nom;
  std::vector<std::string> lampes;
  bool muette = false;     // kept but not played
  std::vector<Bloc> blocs;
  bool operator==(const Voie&) const = default;
};

inline constexpr std::size_t MAX_VOIES = 64;
inline constexpr std::size_t MAX_BLOCS = 4000;

// Cleans the lanes in place by the lane rules: lamp ids, block times rounded and bounded,
// fades within 0..30 s and their block, blocks sorted, overlaps resolved, small gaps closed,
// names cut, block and lane ids made unique, empty lanes removed. Never fails.
void normaliser_voies(std::vector<Voie>& voies);

// Nothing when the lanes fit an act, else "Trop de pistes dans cet acte (64 au plus)."
// (tested first) or "Trop de blocs dans cet acte (4 000 au plus).".
std::optional<std::string> verifier_taille_voies(const std::vector<Voie>& voies);

}  // namespace spectacle
