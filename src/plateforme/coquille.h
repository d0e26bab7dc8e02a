// The shell operations the page may call ("plugin:<greffon>|<operation>"), carried out on this
// host: the table of operations, one file per plug-in (greffon_*.cpp), and the state they share
// (the page's event subscriptions, its resource ids). Event-loop thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/contexte.h"
#include "plateforme/arguments_operation.h"
#include "plateforme/table_ressources.h"

namespace plateforme {

class Fenetre;
class VueWeb;
class Coquille;
class ElementMenu;

// One operation: its answer as JSON, or `appli::ErreurPont` with the failure text.
using Operation = std::function<nlohmann::json(Coquille&, const ArgumentsOperation&)>;
using TableOperations = std::map<std::string, Operation, std::less<>>;

// Each plug-in adds its operations, under their full names.
void greffon_app(TableOperations& t);
void greffon_event(TableOperations& t);
void greffon_image(TableOperations& t);
void greffon_menu(TableOperations& t);
void greffon_path(TableOperations& t);
void greffon_resources(TableOperations& t);
void greffon_tray(TableOperations& t);
void greffon_webview(TableOperations& t);
void greffon_window(TableOperations& t);

struct ReponseOperation {
  bool succes = false;
  std::string texte;  // the answer's JSON text, or the failure text
};

class Coquille {
 public:
  Coquille(const config::Contexte& contexte, Fenetre& fenetre, VueWeb& vue);
  ~Coquille();
  Coquille(const Coquille&) = delete;
  Coquille& operator=(const Coquille&) = delete;

  // Carries out the operation `nom` (a full name); nothing when this host has no such operation.
  std::optional<ReponseOperation> executer(std::string_view nom, std::string_view arguments);

  // The page's event listeners: ids given by `ecouter`, forgotten with a new document.
  std::uint32_t ecouter(std::string evenement);
  void cesser(std::uint32_t id) { ecouteurs_.erase(id); }
  bool abonne(std::string_view evenement) const;
  void oublier_page() { ecouteurs_.clear(); }
  // Sends an event to the page, if it listens to it.
  void envoyer_a_la_page(std::string_view evenement, const nlohmann::json& charge);

  const config::Contexte& contexte;
  Fenetre& fenetre;
  VueWeb& vue;
  // Objects that a library may still reach from the event loop after the page let them go
  // (a tray icon's indicator): kept until the end of the run.
  std::vector<std::shared_ptr<void>> retenus;
  TableRessources ressources;
  std::shared_ptr<ElementMenu> menu_fenetre;  // the page's menu shown as the window's menu bar
  std::uint64_t prochain_id = 1;              // ids given to menu items and tray icons made without one

 private:
  TableOperations operations_;
  std::map<std::uint32_t, std::string> ecouteurs_;
  std::uint32_t prochain_ecouteur_ = 1;
};

// The host has one window and one web view, both labelled "main": an argument `cle` that names
// another fails with `texte_absente` ("window not found", "webview not found").
void verifier_etiquette(const Coquille& c, const ArgumentsOperation& a, const char* cle,
                        const char* texte_absente);

}  // namespace plateforme
