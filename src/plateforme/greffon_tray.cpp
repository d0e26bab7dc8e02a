// The "tray" plug-in: status-notifier icons (Ayatana AppIndicator) with their menu, label and
// visibility. The panel reads an icon from a file: each icon the page gives is written as a
// new PNG into the icon's own private folder (or the folder the page named).
#include <fcntl.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "plateforme/menu_gtk.h"

namespace plateforme {
namespace {

using nlohmann::json;

class Plateau final : public Ressource, public PorteurMenu {
 public:
  Plateau(std::string id, const std::string& nom_unique, std::vector<std::shared_ptr<void>>& retenus)
      : id(std::move(id)), retenus_(retenus) {
    indicateur_ = app_indicator_new(nom_unique.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_status(indicateur_, APP_INDICATOR_STATUS_ACTIVE);
    app_indicator_set_menu(indicateur_, GTK_MENU(gtk_menu_new()));
  }
  // The indicator's own timers outlive its last reference (they read it after it is freed):
  // it leaves the panel now and is released with the host.
  ~Plateau() override {
    app_indicator_set_status(indicateur_, APP_INDICATOR_STATUS_PASSIVE);
    retenus_.push_back(std::shared_ptr<void>(indicateur_, g_object_unref));
    oublier_icone();
    std::error_code e;
    if (!dossier_prive_.empty()) std::filesystem::remove(dossier_prive_, e);
  }
  Plateau(const Plateau&) = delete;
  Plateau& operator=(const Plateau&) = delete;

  // Closing the page's id takes the icon off the panel.
  void fermer() override { app_indicator_set_status(indicateur_, APP_INDICATOR_STATUS_PASSIVE); }

  void reconstruire_menu(Coquille& c) override {
    GtkWidget* m = menu ? widget_menu(c, menu, false) : gtk_menu_new();
    app_indicator_set_menu(indicateur_, GTK_MENU(m));
  }

  void poser_icone(const std::shared_ptr<ImageCoquille>& image);
  void poser_visible(bool oui) {
    app_indicator_set_status(indicateur_, oui ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
  }
  void poser_titre(const std::optional<std::string>& titre) {
    app_indicator_set_label(indicateur_, titre ? titre->c_str() : "", "");
  }

  const std::string id;
  std::shared_ptr<ElementMenu> menu;
  std::optional<std::string> dossier_page;  // the folder the page named for the icon files

 private:
  std::string dossier();
  void oublier_icone() {
    std::error_code e;
    if (!fichier_icone_.empty()) std::filesystem::remove(fichier_icone_, e);
    fichier_icone_.clear();
  }

  std::vector<std::shared_ptr<void>>& retenus_;
  AppIndicator* indicateur_;
  std::string dossier_prive_;  // made on the first icon, 0700
  std::string fichier_icone_;  // the icon file shown now
  unsigned numero_ = 0;
};

// Where no status-notifier host is on the bus, the indicator shows a GTK status icon instead,
// and looks the icon folder up in the default icon theme's search path: that lookup reads past
// the end of the list (up to a crash) unless it finds the folder there. So the folder is put in
// the search path before the indicator is given it; the indicator would have added it anyway.
void inscrire_dans_le_theme(const std::string& d) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  gchar** chemins = nullptr;
  gint n = 0;
  gtk_icon_theme_get_search_path(theme, &chemins, &n);
  bool present = false;
  for (gint i = 0; i < n && !present; ++i) present = d == chemins[i];
  g_strfreev(chemins);
  if (!present) gtk_icon_theme_append_search_path(theme, d.c_str());
}

std::string Plateau::dossier() {
  if (dossier_page) return *dossier_page;
  if (dossier_prive_.empty()) {
    gchar* d = g_dir_make_tmp("orvanel-icone-XXXXXX", nullptr);
    if (d == nullptr) throw appli::ErreurPont("the tray icon's folder could not be made");
    dossier_prive_ = d;
    g_free(d);
  }
  return dossier_prive_;
}

// A new file each time (the panel keeps what it read under a name), never one that exists.
void Plateau::poser_icone(const std::shared_ptr<ImageCoquille>& image) {
  if (!image) {
    oublier_icone();
    app_indicator_set_icon_full(indicateur_, "", "");
    return;
  }
  gchar* png = nullptr;
  gsize taille = 0;
  if (!gdk_pixbuf_save_to_buffer(image->pixbuf(), &png, &taille, "png", nullptr, nullptr))
    throw appli::ErreurPont("the tray icon could not be written");
  const std::string d = dossier();
  std::string chemin;
  int fd = -1;
  for (int essai = 0; fd < 0 && essai < 100; ++essai) {
    chemin = d + "/icone-" + std::to_string(getpid()) + "-" + std::to_string(++numero_) + ".png";
    fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  const bool ecrit = fd >= 0 && ::write(fd, png, taille) == static_cast<ssize_t>(taille);
  if (fd >= 0) ::close(fd);
  g_free(png);
  if (!ecrit) {
    std::error_code e;
    if (fd >= 0) std::filesystem::remove(chemin, e);
    throw appli::ErreurPont("the tray icon could not be written in " + d);
  }
  oublier_icone();
  fichier_icone_ = chemin;
  inscrire_dans_le_theme(d);
  app_indicator_set_icon_theme_path(indicateur_, d.c_str());
  app_indicator_set_icon_full(indicateur_, std::filesystem::path(chemin).stem().c_str(), "");
}

std::shared_ptr<Plateau> plateau(Coquille& c, const ArgumentsOperation& a) {
  return c.ressources.obtenir<Plateau>(a.entier("rid"));
}

std::shared_ptr<ElementMenu> menu_argument(Coquille& c, const ArgumentsOperation& a, const char* cle,
                                           const json* v) {
  if (v == nullptr) return nullptr;
  if (!v->is_array() || v->size() != 2) a.echouer(cle, "invalid type: expected [rid, kind]");
  auto menu = c.ressources.obtenir<ElementMenu>(a.entier_de(cle, (*v)[0]));
  if (!menu->contenant() || menu->genre != genre_argument(a, cle, (*v)[1]))
    throw appli::ErreurPont(TableRessources::texte_invalide(a.entier_de(cle, (*v)[0])));
  return menu;
}

std::shared_ptr<Plateau> par_id(Coquille& c, const std::string& id, std::uint32_t* rid = nullptr) {
  for (const auto& [r, objet] : c.ressources.ouvertes())
    if (auto p = std::dynamic_pointer_cast<Plateau>(objet); p && p->id == id) {
      if (rid != nullptr) *rid = r;
      return p;
    }
  return nullptr;
}

json nouveau(Coquille& c, const ArgumentsOperation& a) {
  const json* o = a.facultatif("options");
  if (o != nullptr && !o->is_object()) a.echouer("options", "invalid type: expected a map");
  const json options = o == nullptr ? json::object() : *o;
  const auto membre = [&](const char* cle) {
    const auto i = options.find(cle);
    return i == options.end() || i->is_null() ? nullptr : &*i;
  };
  const auto texte = [&](const char* cle) -> std::optional<std::string> {
    const json* v = membre(cle);
    if (v == nullptr) return std::nullopt;
    if (!v->is_string()) a.echouer("options", "invalid type: expected a string");
    return v->get<std::string>();
  };
  const std::uint64_t n = c.prochain_id++;
  auto p = std::make_shared<Plateau>(texte("id").value_or(std::to_string(n)),
                                     c.contexte.identite.identifiant + "-" + std::to_string(n), c.retenus);
  p->dossier_page = texte("tempDirPath");
  if (const json* v = membre("icon")) p->poser_icone(image_argument(c, a, "options", *v));
  p->menu = menu_argument(c, a, "options", membre("menu"));
  p->poser_titre(texte("title"));
  texte("tooltip");
  p->reconstruire_menu(c);
  return json::array({c.ressources.ajouter(p), p->id});
}

}  // namespace

void greffon_tray(TableOperations& t) {
  t["plugin:tray|new"] = nouveau;
  t["plugin:tray|get_by_id"] = [](Coquille& c, const ArgumentsOperation& a) {
    std::uint32_t rid = 0;
    return par_id(c, a.texte("id"), &rid) ? json(rid) : json(nullptr);
  };
  t["plugin:tray|remove_by_id"] = [](Coquille& c, const ArgumentsOperation& a) {
    std::uint32_t rid = 0;
    if (par_id(c, a.texte("id"), &rid)) c.ressources.fermer(rid);
    return json(nullptr);
  };
  t["plugin:tray|set_icon"] = [](Coquille& c, const ArgumentsOperation& a) {
    auto p = plateau(c, a);
    const json* v = a.facultatif("icon");
    p->poser_icone(v == nullptr ? nullptr : image_argument(c, a, "icon", *v));
    return json(nullptr);
  };
  // The template form is another system's: here the icon is set as it is.
  t["plugin:tray|set_icon_with_as_template"] = [](Coquille& c, const ArgumentsOperation& a) {
    auto p = plateau(c, a);
    const json* v = a.facultatif("icon");
    a.booleen("asTemplate");
    p->poser_icone(v == nullptr ? nullptr : image_argument(c, a, "icon", *v));
    return json(nullptr);
  };
  t["plugin:tray|set_icon_as_template"] = [](Coquille& c, const ArgumentsOperation& a) {
    plateau(c, a);
    a.booleen("asTemplate");
    return json(nullptr);
  };
  t["plugin:tray|set_show_menu_on_left_click"] = [](Coquille& c, const ArgumentsOperation& a) {
    plateau(c, a);
    a.booleen("onLeft");
    return json(nullptr);
  };
  t["plugin:tray|set_menu"] = [](Coquille& c, const ArgumentsOperation& a) {
    auto p = plateau(c, a);
    p->menu = menu_argument(c, a, "menu", a.facultatif("menu"));
    p->reconstruire_menu(c);
    return json(nullptr);
  };
  t["plugin:tray|set_title"] = [](Coquille& c, const ArgumentsOperation& a) {
    plateau(c, a)->poser_titre(a.texte_facultatif("title"));
    return json(nullptr);
  };
  // Status-notifier icons show no tooltip.
  t["plugin:tray|set_tooltip"] = [](Coquille& c, const ArgumentsOperation& a) {
    plateau(c, a);
    a.texte_facultatif("tooltip");
    return json(nullptr);
  };
  t["plugin:tray|set_visible"] = [](Coquille& c, const ArgumentsOperation& a) {
    plateau(c, a)->poser_visible(a.booleen("visible"));
    return json(nullptr);
  };
  t["plugin:tray|set_temp_dir_path"] = [](Coquille& c, const ArgumentsOperation& a) {
    plateau(c, a)->dossier_page = a.texte_facultatif("path");
    return json(nullptr);
  };
}

}  // namespace plateforme
