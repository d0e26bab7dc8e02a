// The full-light setting.
#include "moteur/plein_feu.h"

namespace moteur {

// Every field is set, even those equal to their default, so a change of the defaults in Reglage
// cannot alter full light. An absent vitesseBras means the movement's speed applies.
moteur::Reglage reglage_plein_feu() {
  moteur::Reglage r;
  r.allumee = true;
  r.couleur = {60, 60, 60, 255};
  r.force = 100;
  r.effet = moteur::Effet::fixe;
  r.vitesse = 4;
  r.mouvement = moteur::Mouvement::immobile;
  r.x = 0.5f;
  r.y = 0.5f;
  r.ampleur = 0.5f;
  r.vitesseMouvement = 3;
  r.motif = 0;
  r.bras = moteur::Bras::immobiles;
  r.dessin = moteur::Dessin::uni;
  r.sensInverse = false;
  r.vitesseBras.reset();
  r.passage = 0;
  r.passageSansNoir = false;
  return r;
}

}  // namespace moteur
