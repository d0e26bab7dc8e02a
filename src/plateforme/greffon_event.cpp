// The "event" plug-in: the page listens to the host's events and sends events to itself.
#include <algorithm>
#include <cctype>
#include <utility>

#include "commun/jalons.h"
#include "plateforme/coquille.h"

namespace plateforme {
namespace {

using nlohmann::json;

std::string nom_evenement(const ArgumentsOperation& a) {
  std::string nom = a.texte("event");
  const bool permis = std::all_of(nom.begin(), nom.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '/' || c == ':' || c == '_';
  });
  if (nom.empty() || !permis)
    throw appli::ErreurPont("only alphanumeric, '-', '/', ':', '_' permitted for event names");
  return nom;
}

// An event target names the page's window or web view ("main"), any of them, or the host
// itself ({"kind": "App"}), which has no listeners of its own.
bool vise_la_page(const ArgumentsOperation& a) {
  const json& cible = a.requis("target");
  if (cible.is_string()) return cible == "main";
  if (!cible.is_object() || !cible.contains("kind") || !cible["kind"].is_string())
    a.echouer("target", "invalid type: expected an event target");
  const std::string genre = cible["kind"];
  if (genre == "Any") return true;
  if (genre == "App") return false;
  if (genre != "AnyLabel" && genre != "Window" && genre != "Webview" && genre != "WebviewWindow")
    a.echouer("target", "unknown variant `" + genre + "`");
  return cible.contains("label") && cible["label"] == "main";
}

json charge(const ArgumentsOperation& a) {
  const json* c = a.facultatif("payload");
  return c == nullptr ? json(nullptr) : *c;
}

}  // namespace

void greffon_event(TableOperations& t) {
  t["plugin:event|listen"] = [](Coquille& c, const ArgumentsOperation& a) {
    std::string nom = nom_evenement(a);
    // When milestones are asked for: the moment the page's subscription reached the host.
    commun::noter_jalon("ecoute:" + nom);
    return json(c.ecouter(std::move(nom)));
  };
  t["plugin:event|unlisten"] = [](Coquille& c, const ArgumentsOperation& a) {
    nom_evenement(a);
    c.cesser(a.entier("eventId"));
    return json(nullptr);
  };
  t["plugin:event|emit"] = [](Coquille& c, const ArgumentsOperation& a) {
    c.envoyer_a_la_page(nom_evenement(a), charge(a));
    return json(nullptr);
  };
  t["plugin:event|emit_to"] = [](Coquille& c, const ArgumentsOperation& a) {
    const bool page = vise_la_page(a);
    const std::string nom = nom_evenement(a);
    if (page) c.envoyer_a_la_page(nom, charge(a));
    return json(nullptr);
  };
}

}  // namespace plateforme
