// The permission table of the screen and its check. The granted operations are the default
// sets of the shell's nine built-in plug-ins plus the window's full-screen switch; the dialog,
// opener and updater plug-ins grant the screen nothing.
#include "config/permissions.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace config {
namespace {

struct Greffon {
  std::string_view nom;
  std::initializer_list<std::string_view> operations;
};

// 8 + 4 + 5 + 22 + 8 + 1 + 12 + 4 + 29 = 93 operations. `shell_version` answers the version
// of the host itself (not the program's, which is the command `version`).
const std::array<Greffon, 9> greffons_autorises{{
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "shell_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
      "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
      "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
      "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
      "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
      "primary_monitor", "scale_factor", "scene_identifier", "set_fullscreen", "theme",
      "title"}},
}};

bool contient(const std::vector<std::string>& motifs, std::string_view etiquette) {
  return std::find(motifs.begin(), motifs.end(), etiquette) != motifs.end();
}

bool correspond(const Autorisation& a, const Appel& appel) {
  return a.origine == appel.origine &&
         (contient(a.vues, appel.vue) || contient(a.fenetres, appel.fenetre));
}

}  // namespace

Permissions Permissions::du_programme() {
  Permissions p;
  const Autorisation pour_main{Origine::locale, {"main"}, {}};
  for (const Greffon& g : greffons_autorises)
    for (std::string_view op : g.operations) {
      std::string nom(prefixe_coquille);
      nom.append(g.nom).append("|").append(op);
      p.autorisees_[std::move(nom)] = {pour_main};
    }
  return p;
}

Decision Permissions::verifier(const Appel& appel) const {
  // The program has no table of its own commands: a local call of an own command always goes
  // to the dispatcher, which fails unknown names itself.
  if (!appel.nom.starts_with(prefixe_coquille) && appel.origine == Origine::locale)
    return {Destination::commandes, {}};

  if (auto r = refusees_.find(appel.nom); r != refusees_.end())
    for (const Autorisation& a : r->second)
      if (a.origine == appel.origine) return {Destination::refus, texte_refuse(appel.nom)};

  if (auto t = autorisees_.find(appel.nom); t != autorisees_.end())
    for (const Autorisation& a : t->second)
      if (correspond(a, appel)) return {Destination::coquille, {}};

  return {Destination::refus, texte_refuse(appel.nom)};
}

std::string texte_introuvable(std::string_view nom) {
  std::string t = "Command ";
  t.append(nom).append(" not found");
  return t;
}

std::string texte_refuse(std::string_view nom) {
  std::string t = "Command ";
  t.append(nom).append(" not allowed by ACL");
  return t;
}

}  // namespace config
