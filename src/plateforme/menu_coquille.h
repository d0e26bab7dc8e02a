// The page's menus: menus, submenus and their items as resources, made from the options the
// page gives, and how they are named back to it ([rid, id, kind]). The GTK widgets are made
// from this model each time it shows (menu_gtk.h).
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "plateforme/coquille.h"
#include "plateforme/image_coquille.h"

namespace plateforme {

enum class GenreMenu { menu, element, predefini, sous_menu, coche, icone };

// "Menu", "MenuItem", "Predefined", "Submenu", "Check", "Icon".
const char* nom_genre(GenreMenu g);
GenreMenu genre_argument(const ArgumentsOperation& a, const char* cle, const nlohmann::json& v);

class ElementMenu final : public Ressource {
 public:
  GenreMenu genre = GenreMenu::element;
  std::string id;
  std::string texte;
  bool actif = true;
  bool coche = false;
  std::optional<std::string> raccourci;    // as the page wrote it ("CmdOrCtrl+Shift+S")
  std::shared_ptr<ImageCoquille> icone;
  std::string predefini;                   // "Separator", "Copy", …, "About"
  std::vector<std::shared_ptr<ElementMenu>> enfants;  // menus and submenus

  bool contenant() const { return genre == GenreMenu::menu || genre == GenreMenu::sous_menu; }
  // The item `id` among the children, their submenus' included.
  std::shared_ptr<ElementMenu> trouver(const std::string& id) const;
};

// Something that shows a menu (a tray icon) and shows it again after a change.
class PorteurMenu {
 public:
  virtual ~PorteurMenu() = default;
  virtual void reconstruire_menu(Coquille& c) = 0;
};

// A new item from its kind and options ({id, text, enabled, accelerator, checked, icon,
// items, item}); ids not given are made.
std::shared_ptr<ElementMenu> nouvel_element(Coquille& c, const ArgumentsOperation& a, GenreMenu genre,
                                            const nlohmann::json& options);
// An item argument: an existing one, [rid, kind], or the options of a new one.
std::shared_ptr<ElementMenu> element_argument(Coquille& c, const ArgumentsOperation& a, const char* cle,
                                              const nlohmann::json& v);
// The container or item that the arguments `rid` and `kind` name.
std::shared_ptr<ElementMenu> element_designe(Coquille& c, const ArgumentsOperation& a);

// [rid, id] of a menu (the rid is the one it has, or a new one).
nlohmann::json paire(Coquille& c, const std::shared_ptr<ElementMenu>& e);
// [rid, id, kind] of an item.
nlohmann::json triple(Coquille& c, const std::shared_ptr<ElementMenu>& e);

// The menu on Linux when the page asks for the default one: File, Edit, Window, Help.
std::shared_ptr<ElementMenu> menu_par_defaut(Coquille& c);

}  // namespace plateforme
