// The program's command table. A subsystem adds its commands by exposing one
// `std::span<const Commande>` of them and listing it here; a command is listed only when its
// body exists.
#include "appli/programme.h"

#include "appli/commandes_appli.h"
#include "commandes/ecoute.h"
#include "donnees/commandes_donnees.h"
#include "lampes/commandes_directes.h"
#include "lampes/commandes_lampes.h"
#include "sortie/commandes_sortie.h"

namespace appli {

TableCommandes table_du_programme() {
  return TableCommandes({
      commandes_appli(),
      donnees::commandes_donnees(),
      lampes::commandes_lampes(),
      lampes::commandes_directes(),
      sortie::commandes_sortie(),
      commandes::commandes_ecoute(),
  });
}

}  // namespace appli
