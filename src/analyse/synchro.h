// The synchro proposal (`calculer_synchro`): from one music's analysis, the room's lamps and
// the user's choices, cue marks for the whole room, one lane of accents per lamp and a short
// summary. Pure: no file, no lock, no event; several may run at once.
#pragma once
#include <string>
#include <variant>
#include <vector>

#include "analyse/analyse.h"
#include "analyse/choix_synchro.h"
#include "analyse/lampes_synchro.h"
#include "spectacle/repere.h"
#include "spectacle/voie.h"

namespace analyse {

struct PassageVu {
  double debut = 0;  // seconds, rounded to the thousandth
  double fin = 0;
  std::string nom;
  bool operator==(const PassageVu&) const = default;
};

struct Resume {
  std::string caractere;  // "lente", "moderee", "dansante" or "rapide"
  bool battue = false;
  std::vector<PassageVu> passages;
  bool operator==(const Resume&) const = default;
};

struct PropositionSynchro {
  std::vector<spectacle::Repere> reperes;
  std::vector<spectacle::Voie> voies;
  Resume resume;
  bool operator==(const PropositionSynchro&) const = default;
};

// A refusal: one French sentence.
struct RefusSynchro {
  std::string phrase;
};

inline constexpr std::size_t BUDGET_BLOCS = 3000;

// The longest music the proposal follows (24 h). A longer one (only a damaged cache file can
// claim one) stops the computation with std::length_error, which the caller reports as an
// interrupted synchro.
inline constexpr double DUREE_MAXIMALE = 86400;

// Refuses, in this order: no lamp ("Déclarez d'abord vos lampes : la Synchro pose des
// feltanes sur elles."), a music shorter than 10 s or of no length ("Cette musique est trop
// courte pour la Synchro (10 secondes au moins)."), no peak of 8 or more ("Cette musique est
// presque silencieuse : la Synchro n'a rien à suivre."); then the lane check's refusal.
// The lanes are tried at spacing 1, 2, 4, then 4 on aimable lamps only, keeping the first
// within 3000 blocks (the last one cut to 3000 otherwise); "douce" makes no lanes.
std::variant<PropositionSynchro, RefusSynchro> calculer_synchro(const Analyse& analyse,
                                                                const std::vector<LampeSynchro>& lampes,
                                                                const ChoixSynchro& choix, bool morceau);

// What `calculer_synchro` settled on, for the benchmark: the lanes' attempt (1 to 4, 0 when
// "douce") and the blocks before cleaning.
struct TraceSynchro {
  unsigned essai = 0;
  std::size_t blocs = 0;
};
std::variant<PropositionSynchro, RefusSynchro> calculer_synchro(const Analyse& analyse,
                                                                const std::vector<LampeSynchro>& lampes,
                                                                const ChoixSynchro& choix, bool morceau,
                                                                TraceSynchro& trace);

}  // namespace analyse
