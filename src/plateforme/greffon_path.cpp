// The "path" plug-in: lexical path computations, and the system's and the program's folders.
#include <glib.h>

#include <filesystem>
#include <optional>

#include "plateforme/chemins_coquille.h"
#include "plateforme/coquille.h"

namespace plateforme {
namespace {

using nlohmann::json;

std::string xdg(const char* variable, const char* defaut) {
  const char* v = g_getenv(variable);
  // Only an absolute value counts: XDG_BIN_HOME set to "bin" is ignored, as if unset, and gives
  // ~/.local/bin.
  if (v != nullptr && v[0] == '/') return v;
  return std::string(g_get_home_dir()) + "/" + defaut;
}

// GLib answers null for a user folder that is not configured; this becomes an empty optional,
// which `resolve_directory` reports as an unknown path.
std::optional<std::string> special(GUserDirectory d) {
  const char* c = g_get_user_special_dir(d);
  return c == nullptr ? std::nullopt : std::optional<std::string>(c);
}

std::optional<std::string> executable_dir() {
  std::error_code e;
  // The link names the running executable itself, whatever the current folder or the name it was
  // started by. The error code keeps a failed read from throwing.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", e);
  return e ? std::nullopt : std::optional<std::string>(exe.parent_path().string());
}

// The base folders, numbered as the shell numbers them (1 = audio … 23 = templates).
std::optional<std::string> dossier_de_base(Coquille& c, std::uint32_t n) {
  // The program's identifier names its own subfolder in cases 13 to 17. With `org.demo` and data
  // in /home/u/.local/share, 14 gives /home/u/.local/share/org.demo and 17 adds /logs.
  const std::string& id = c.contexte.identite.identifiant;
  const std::string donnees = g_get_user_data_dir();
  const std::string config = g_get_user_config_dir();
  const std::string cache = g_get_user_cache_dir();
  switch (n) {
    case 1: return special(G_USER_DIRECTORY_MUSIC);
    case 2: return cache;
    case 3: return config;
    // Two numbers share one folder here, and again at 14 and 15: data that is local and data that
    // is not are kept in the same place.
    case 4: case 5: return donnees;
    case 6: return special(G_USER_DIRECTORY_DOCUMENTS);
    case 7: return special(G_USER_DIRECTORY_DOWNLOAD);
    case 8: return special(G_USER_DIRECTORY_PICTURES);
    case 9: return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    case 10: return special(G_USER_DIRECTORY_VIDEOS);
    case 11: return executable_dir();  // the program's own files sit beside it
    case 12: return std::string(g_get_tmp_dir());
    case 13: return config + "/" + id;
    case 14: case 15: return donnees + "/" + id;
    case 16: return cache + "/" + id;
    case 17: return donnees + "/" + id + "/logs";
    case 18: return special(G_USER_DIRECTORY_DESKTOP);
    case 19: return xdg("XDG_BIN_HOME", ".local/bin");
    case 20: return donnees + "/fonts";
    case 21: return std::string(g_get_home_dir());
    case 22: {
      // Unlike `xdg`, there is no fallback under the home folder: an unset or relative value means
      // no folder.
      const char* r = g_getenv("XDG_RUNTIME_DIR");
      return r != nullptr && r[0] == '/' ? std::optional<std::string>(r) : std::nullopt;
    }
    case 23: return special(G_USER_DIRECTORY_TEMPLATES);
    // Numbers outside 1 to 23 end in the same "unknown path" error as a folder that is not
    // configured.
    default: return std::nullopt;
  }
}

std::string dossier_courant() {
  std::error_code e;
  const auto d = std::filesystem::current_path(e);
  // The current folder may have been deleted since the start; "/" then stands in, so `resolve`
  // still has an absolute base.
  return e ? "/" : d.string();
}

}  // namespace

void greffon_path(TableOperations& t) {
  t["plugin:path|normalize"] = [](Coquille&, const ArgumentsOperation& a) {
    return json(chemins::normaliser(a.texte("path")));
  };
  t["plugin:path|join"] = [](Coquille&, const ArgumentsOperation& a) {
    return json(chemins::joindre(a.textes("paths")));
  };
  t["plugin:path|resolve"] = [](Coquille&, const ArgumentsOperation& a) {
    return json(chemins::resoudre(a.textes("paths"), dossier_courant()));
  };
  t["plugin:path|basename"] = [](Coquille&, const ArgumentsOperation& a) {
    // Without `ext`, the empty suffix is passed, so there is nothing to strip.
    return json(chemins::nom_de_base(a.texte("path"), a.texte_facultatif("ext").value_or("")));
  };
  t["plugin:path|dirname"] = [](Coquille&, const ArgumentsOperation& a) {
    return json(chemins::dossier_parent(a.texte("path")));
  };
  t["plugin:path|extname"] = [](Coquille&, const ArgumentsOperation& a) {
    return json(chemins::extension(a.texte("path")));
  };
  t["plugin:path|is_absolute"] = [](Coquille&, const ArgumentsOperation& a) {
    return json(chemins::est_absolu(a.texte("path")));
  };
  t["plugin:path|resolve_directory"] = [](Coquille& c, const ArgumentsOperation& a) {
    const std::uint32_t n = a.entier("directory");
    const std::optional<std::string> base = dossier_de_base(c, n);
    if (!base) throw appli::ErreurPont("unknown path");
    const auto chemin = a.texte_facultatif("path");
    // The page's path is joined to the folder; without one, the folder is answered as it is.
    return json(chemin ? chemins::joindre({*base, *chemin}) : *base);
  };
}

}  // namespace plateforme
