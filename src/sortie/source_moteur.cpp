// Frames from the live engine, each under its mutex.
#include "sortie/source_moteur.h"

namespace sortie {

void SourceMoteur::trame_du_moment(Trame& trame) { trame = moteur_->calculer_trame_maintenant(); }

void SourceMoteur::trame_eteinte(Trame& trame) {
  auto m = moteur_->verrouiller();
  m->forcer_noir();
  trame = m->calculer_trame(m->maintenant());
}

}  // namespace sortie
