// Frames from the live engine, each under its mutex.
#include "sortie/source_moteur.h"

namespace sortie {

void SourceMoteur::trame_du_moment(Trame& trame) { trame = moteur_->calculer_trame_maintenant(); }

namespace {
void eteindre_moteur(moteur::Moteur& m, Trame& trame) {
  m.forcer_noir();
  trame = m.calculer_trame(m.maintenant());
}
}  // namespace

void SourceMoteur::trame_eteinte(Trame& trame) { eteindre_moteur(*moteur_->verrouiller(), trame); }

bool SourceMoteur::trame_eteinte_sans_attendre(Trame& trame) {
  auto m = moteur_->essayer_verrouiller();
  if (!m) return false;
  eteindre_moteur(**m, trame);
  return true;
}

}  // namespace sortie
