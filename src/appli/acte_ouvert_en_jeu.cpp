// The open act's play state, read from its music output.
#include "appli/acte_ouvert_en_jeu.h"

namespace appli {

LectureMusique ActeOuvertEnJeu::lecture() const {
  son::PuitsMusique& sortie = *prepare_.sortie;
  return LectureMusique{sortie.lire_position(), sortie.en_pause(), sortie.sources_en_file() > 0};
}

}  // namespace appli
