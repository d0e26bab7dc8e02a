// The live engine as the output thread's frame source.
#pragma once
#include "moteur/moteur_partage.h"
#include "sortie/source_trames.h"

namespace sortie {

class SourceMoteur final : public SourceTrames {
 public:
  explicit SourceMoteur(moteur::MoteurPartagePtr moteur) : moteur_(std::move(moteur)) {}
  // Locks the engine, computes the frame at the engine's present time, unlocks.
  void trame_du_moment(Trame& trame) override;
  // Locks the engine, forces it dark at once (blackout, scene, tests, rotations, rhythm,
  // strobe and act cleared) and computes its frame.
  void trame_eteinte(Trame& trame) override;
  // The same without waiting for the engine: false when another thread holds it.
  bool trame_eteinte_sans_attendre(Trame& trame) override;

 private:
  moteur::MoteurPartagePtr moteur_;
};

}  // namespace sortie
