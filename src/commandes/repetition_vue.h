// `RepetitionVue`: what every rehearsal command answers and what the screen hands to the 3-D
// view: the act's play state, the lamps as the rehearsal's engine lights them, its volume, and
// whether it is muted or interrupted. Written as compact JSON, keys in declaration order.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "appli/en_jeu.h"
#include "moteur/moteur.h"
#include "repetition/repetition.h"

namespace repetition {

struct RepetitionVue {
  appli::EtatSpectacle spectacle;
  std::vector<moteur::EtatLampe> lampes;
  bool eteint = false;
  double volume = 0;  // 0..100, whole
  bool muette = false;
  bool coupee = false;
  std::optional<std::string> avis;  // only in the opening's answer
};

// The view of `r` with these lamps; the music's position read now.
RepetitionVue vue_repetition(const Repetition& r, std::vector<moteur::EtatLampe> lampes, bool muette,
                             std::optional<std::string> avis);

// {"repetition":true,"spectacle":…,"lampes":[…],"eteint":…,"strobe":null,"rotations":{},
//  "volume":…,"muette":…,"coupee":…,"avis":…}
std::string ecrire_repetition_vue(const RepetitionVue& v);

}  // namespace repetition
