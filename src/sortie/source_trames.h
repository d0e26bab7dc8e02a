// Where the output thread takes its frames: the live engine, locked for each computation.
#pragma once
#include "sortie/trame.h"

namespace sortie {

class SourceTrames {
 public:
  virtual ~SourceTrames() = default;
  // The frame of the present moment: locks the engine, computes at the engine's time, unlocks.
  virtual void trame_du_moment(Trame& trame) = 0;
  // At exit: locks the engine, forces it dark at once and gives the resulting frame.
  virtual void trame_eteinte(Trame& trame) = 0;
  // The same when the engine is free at this instant; false, and nothing done, when another
  // thread holds it.
  virtual bool trame_eteinte_sans_attendre(Trame& trame) = 0;
};

}  // namespace sortie
