// The character of a music ("lente", "moderee", "dansante", "rapide") and the context that the
// settings, cue marks and lanes of one proposal share.
#pragma once
#include <string_view>

#include "analyse/analyse.h"
#include "analyse/choix_synchro.h"
#include "analyse/couleurs_synchro.h"
#include "analyse/grille_temps.h"

namespace analyse {

struct ContexteSynchro {
  PairesStyle paires{};
  double periode = 0.5;  // the beat period P
  double mesure = 2.0;   // 4 × P, the bar
  ChoixSynchro choix;    // normalised
  GrilleTemps grille;
  bool lente = false;    // the character is "lente"
  bool forte = false;    // "forte" asked, a steady beat and not slow
  bool douce = false;    // "douce" asked
};

// With a steady beat, by beats a minute (below 90, below 110, up to 140, above); without,
// "lente" when the median peak is below 30 % of the loudest, else "moderee".
std::string_view caractere_de_musique(const Analyse& a, const GrilleTemps& g);

ContexteSynchro preparer_contexte(const ChoixSynchro& choix, GrilleTemps grille, std::string_view caractere);

}  // namespace analyse
