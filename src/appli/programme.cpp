// The program's command table. A subsystem adds its commands by exposing one
// `std::span<const Commande>` of them and listing it here; a command is listed only when its
// body exists.
#include "appli/programme.h"

#include "appli/commandes_appli.h"

namespace appli {

TableCommandes table_du_programme() {
  return TableCommandes({
      commandes_appli(),
  });
}

}  // namespace appli
