// The "resources" plug-in: the page gives back an id it no longer needs.
#include "plateforme/coquille.h"

namespace plateforme {

void greffon_resources(TableOperations& t) {
  t["plugin:resources|close"] = [](Coquille& c, const ArgumentsOperation& a) {
    c.ressources.fermer(a.entier("rid"));
    return nlohmann::json(nullptr);
  };
}

}  // namespace plateforme
