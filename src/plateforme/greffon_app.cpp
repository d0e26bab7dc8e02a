// The "app" plug-in: the program's identity, and the listeners that exist only on phones.
#include <webkit2/webkit2.h>

#include "plateforme/coquille.h"

namespace plateforme {
namespace {

using nlohmann::json;

// The version of the web engine that hosts the page, the part of this shell that has one.
std::string version_moteur_web() {
  return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
         "." + std::to_string(webkit_get_micro_version());
}

}  // namespace

void greffon_app(TableOperations& t) {
  t["plugin:app|version"] = [](Coquille& c, const ArgumentsOperation&) { return json(c.contexte.identite.version); };
  t["plugin:app|name"] = [](Coquille& c, const ArgumentsOperation&) { return json(c.contexte.identite.produit); };
  t["plugin:app|identifier"] = [](Coquille& c, const ArgumentsOperation&) {
    return json(c.contexte.identite.identifiant);
  };
  t["plugin:app|shell_version"] = [](Coquille&, const ArgumentsOperation&) { return json(version_moteur_web()); };
  // A build made by hand or unpacked from the update archive: no package format to name.
  t["plugin:app|bundle_type"] = [](Coquille&, const ArgumentsOperation&) { return json(nullptr); };
  t["plugin:app|supports_multiple_windows"] = [](Coquille&, const ArgumentsOperation&) { return json(true); };
  // The back button's listeners belong to phones: here they are read and do nothing.
  t["plugin:app|register_listener"] = [](Coquille&, const ArgumentsOperation& a) {
    a.texte("event");
    a.requis("handler");
    return json(nullptr);
  };
  t["plugin:app|remove_listener"] = [](Coquille&, const ArgumentsOperation& a) {
    a.texte("event");
    a.entier("channelId");
    return json(nullptr);
  };
}

}  // namespace plateforme
