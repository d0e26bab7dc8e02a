// Fixtures of the engine tests: the hand-moved clock and an engine built on it.
#include "aide_moteur.h"

namespace essai {

moteur::Moteur moteur_de(const std::vector<lampes::LampeLue>& lampes, moteur::Scene scene, const Pendule& p) {
  p.aller_a(0.0);
  return moteur::creer_moteur(lampes, bibliotheque(), std::move(scene), 1.0, p.horloge());
}

Octets canaux(const moteur::Trame& b, std::size_t premier, std::size_t n) {
  return Octets(b.begin() + static_cast<long>(premier) - 1, b.begin() + static_cast<long>(premier + n) - 1);
}

void allumer(moteur::Moteur& m, const Pendule& p, double t) {
  m.eteindre(false);
  for (int k = 0; k * 0.1 <= t + 1e-9; ++k) {
    p.aller_a(k * 0.1);
    m.calculer_trame(k * 0.1);
  }
  p.aller_a(t);
}

}  // namespace essai
