// The program's command table. A subsystem adds its commands by exposing one
// `std::span<const Commande>` of them and listing it here; a command is listed only when its
// body exists.
#include "programme/table_du_programme.h"

#include "commandes/analyse.h"
#include "commandes/appli.h"
#include "commandes/donnees.h"
#include "commandes/ecoute.h"
#include "commandes/lampes.h"
#include "commandes/maj.h"
#include "commandes/repetition.h"
#include "commandes/son.h"
#include "commandes/sortie.h"
#include "commandes/soiree.h"
#include "commandes/spectacle.h"
#include "commandes/synchro.h"
#include "commandes/telecommande.h"

namespace appli {

TableCommandes table_du_programme() {
  return TableCommandes({
      commandes_appli(),
      donnees::commandes_donnees(),
      lampes::commandes_lampes(),
      sortie::commandes_sortie(),
      analyse::commandes_analyse(),
      analyse::commandes_synchro(),
      son::commandes_son(),
      son::commandes_ecoute(),
      spectacle::commandes_spectacle(),
      maj::commandes_maj(),
      repetition::commandes_repetition(),
      soiree::commandes_soiree(),
      telecommande::commandes_telecommande(),
  });
}

}  // namespace appli
