// The default document.
#include "donnees/donnees.h"

namespace donnees {

Donnees donnees_par_defaut() {
  Donnees d;
  d.rythme = choix_rythme_par_defaut();
  d.synchro = analyse::choix_synchro_par_defaut();
  return d;
}

}  // namespace donnees
