// The "menu" plug-in: the page builds menus and items, reads and changes them, pops a menu up
// or shows it as the window's menu bar. Items the page chooses change only the host's state
// (a check mark) or run a predefined action.
#include <algorithm>

#include "plateforme/fenetre.h"
#include "plateforme/menu_gtk.h"

namespace plateforme {
namespace {

using nlohmann::json;

// Finds the item the call designates and refuses one that cannot hold children. `echouer` does not
// return, so callers may use `enfants` at once.
std::shared_ptr<ElementMenu> contenant(Coquille& c, const ArgumentsOperation& a) {
  auto e = element_designe(c, a);
  if (!e->contenant()) a.echouer("kind", "expected a menu or a submenu");
  return e;
}

// Like `contenant`, but the caller lists the kinds it accepts; the error names the kind that was
// found.
std::shared_ptr<ElementMenu> du_genre(Coquille& c, const ArgumentsOperation& a,
                                      std::initializer_list<GenreMenu> permis) {
  auto e = element_designe(c, a);
  if (std::find(permis.begin(), permis.end(), e->genre) == permis.end())
    a.echouer("kind", std::string("unexpected kind `") + nom_genre(e->genre) + "`");
  return e;
}

std::vector<std::shared_ptr<ElementMenu>> items(Coquille& c, const ArgumentsOperation& a) {
  const json& v = a.requis("items");
  if (!v.is_array()) a.echouer("items", "invalid type: expected a sequence");
  std::vector<std::shared_ptr<ElementMenu>> r;
  // The order of the array is kept. An item that is refused ends the call here, before the menu is
  // touched.
  for (const json& item : v) r.push_back(element_argument(c, a, "items", item));
  return r;
}

// Items go in at `position` (clamped to the end).
json inserer(Coquille& c, const ArgumentsOperation& a, std::size_t position) {
  auto menu = contenant(c, a);
  // All the new items are resolved before the insertion, so a bad one leaves the menu as it was.
  const auto nouveaux = items(c, a);
  // With 3 children, append's SIZE_MAX and an insert at 7 both become 3, while prepend's 0 stays
  // 0. Without the clamp the iterator below would pass the end.
  position = std::min(position, menu->enfants.size());
  menu->enfants.insert(menu->enfants.begin() + static_cast<std::ptrdiff_t>(position), nouveaux.begin(), nouveaux.end());
  rafraichir_menus(c);
  return nullptr;
}

// Runs `f` on the item, shows the change, answers null.
template <class F>
json changer(Coquille& c, const ArgumentsOperation& a, std::initializer_list<GenreMenu> permis, F f) {
  // The pointer from `du_genre` lives until this statement ends, so the reference given to `f` is
  // valid throughout. If `f` throws, the refresh is skipped.
  f(*du_genre(c, a, permis));
  rafraichir_menus(c);
  return nullptr;
}

// The kinds whose text can be read and set; a top-level menu is not among them.
constexpr std::initializer_list<GenreMenu> avec_texte = {GenreMenu::element, GenreMenu::predefini, GenreMenu::sous_menu,
                                                         GenreMenu::coche, GenreMenu::icone};
// The same list without `predefini`: a predefined item can be renamed, but not enabled or disabled
// by the page.
constexpr std::initializer_list<GenreMenu> activables = {GenreMenu::element, GenreMenu::sous_menu, GenreMenu::coche,
                                                         GenreMenu::icone};

// The window's menu bar is the page's menu; the one it replaces, if any, is answered.
json en_barre(Coquille& c, const ArgumentsOperation& a) {
  // Only a top-level menu is accepted here, not a submenu.
  auto menu = du_genre(c, a, {GenreMenu::menu});
  // The exchange keeps the old menu alive in `ancien` after the window has let go of it, so that
  // it can still be answered below.
  std::shared_ptr<ElementMenu> ancien = std::exchange(c.menu_fenetre, menu);
  rafraichir_menus(c);
  return ancien ? paire(c, ancien) : json(nullptr);
}

// At the pointer, or at {"Logical"|"Physical": {x, y}} in the window.
void montrer(Coquille& c, const std::shared_ptr<ElementMenu>& menu, const ArgumentsOperation& a) {
  // A new widget is built for each popup, from the item's state at that moment.
  GtkWidget* m = widget_menu(c, menu, false);
  // Attaching ties the popup to the window, which GTK needs to place it and to know the screen and
  // style it belongs to.
  gtk_menu_attach_to_widget(GTK_MENU(m), GTK_WIDGET(c.fenetre.gtk()), nullptr);
  // GTK deactivates the menu before it activates the chosen item. Destroying the widget right here
  // would lose that choice, so the destruction waits for the main loop to be idle; G_SOURCE_REMOVE
  // makes it run once.
  g_signal_connect(m, "deactivate", G_CALLBACK(+[](GtkMenuShell* s, gpointer) {
                     g_idle_add([](gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); return G_SOURCE_REMOVE; }, s);
                   }), nullptr);
  const json* ou = a.facultatif("at");
  // With no position given, the null event makes GTK use the event now being handled, if there is
  // one.
  if (ou == nullptr) return gtk_menu_popup_at_pointer(GTK_MENU(m), nullptr);
  const bool physique = ou->is_object() && ou->contains("Physical");
  // "Physical" wins if both keys are present; with neither, or with a value that is not an object,
  // `p` is null and the call is refused below.
  const json* p = ou->is_object() ? (physique ? &(*ou)["Physical"] : ou->contains("Logical") ? &(*ou)["Logical"] : nullptr) : nullptr;
  if (p == nullptr || !p->is_object() || !(*p)["x"].is_number() || !(*p)["y"].is_number())
    a.echouer("at", "data did not match any variant of untagged enum Position");
  // GTK places menus in application pixels, so physical ones are divided by the scale: at scale 2,
  // {"Physical": {x: 300, y: 101}} gives 150 and 50, the fraction being dropped. Logical ones are
  // divided by 1.
  const double e = physique ? gtk_widget_get_scale_factor(GTK_WIDGET(c.fenetre.gtk())) : 1;
  GdkRectangle r{static_cast<int>((*p)["x"].get<double>() / e), static_cast<int>((*p)["y"].get<double>() / e), 1, 1};
  // The two north-west gravities put the menu's top left corner on the point; GTK may still move
  // it to keep it on the screen.
  gtk_menu_popup_at_rect(GTK_MENU(m), gtk_widget_get_window(GTK_WIDGET(c.fenetre.gtk())), &r, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
}

}  // namespace

void greffon_menu(TableOperations& t) {
  t["plugin:menu|new"] = [](Coquille& c, const ArgumentsOperation& a) {
    const GenreMenu genre = genre_argument(a, "kind", a.requis("kind"));
    const json* options = a.facultatif("options");
    // Missing options are passed on as a JSON null.
    return paire(c, nouvel_element(c, a, genre, options == nullptr ? json() : *options));
  };
  t["plugin:menu|create_default"] = [](Coquille& c, const ArgumentsOperation&) { return paire(c, menu_par_defaut(c)); };
  t["plugin:menu|append"] = [](Coquille& c, const ArgumentsOperation& a) { return inserer(c, a, SIZE_MAX); };
  t["plugin:menu|prepend"] = [](Coquille& c, const ArgumentsOperation& a) { return inserer(c, a, 0); };
  // A position past the end is no error: `inserer` appends instead.
  t["plugin:menu|insert"] = [](Coquille& c, const ArgumentsOperation& a) { return inserer(c, a, a.entier("position")); };
  t["plugin:menu|remove"] = [](Coquille& c, const ArgumentsOperation& a) {
    auto menu = contenant(c, a);
    const auto item = element_argument(c, a, "item", a.requis("item"));
    // Compares pointers, not contents: an item inserted twice leaves both places, and one that is
    // not in this menu changes nothing.
    std::erase(menu->enfants, item);
    rafraichir_menus(c);
    return json(nullptr);
  };
  t["plugin:menu|remove_at"] = [](Coquille& c, const ArgumentsOperation& a) {
    auto menu = contenant(c, a);
    const std::uint32_t position = a.entier("position");
    // Unlike a bad id, a position past the end is answered with null and changes nothing.
    if (position >= menu->enfants.size()) return json(nullptr);
    // This copy of the pointer keeps the item alive through the erase, so that it can be answered.
    auto item = menu->enfants[position];
    menu->enfants.erase(menu->enfants.begin() + position);
    rafraichir_menus(c);
    return triple(c, item);
  };
  t["plugin:menu|items"] = [](Coquille& c, const ArgumentsOperation& a) {
    json r = json::array();
    for (const auto& e : contenant(c, a)->enfants) r.push_back(triple(c, e));
    return r;
  };
  t["plugin:menu|get"] = [](Coquille& c, const ArgumentsOperation& a) {
    auto e = contenant(c, a)->trouver(a.texte("id"));
    // An id that is not found gives null, not an error.
    return e ? triple(c, e) : json(nullptr);
  };
  t["plugin:menu|popup"] = [](Coquille& c, const ArgumentsOperation& a) {
    auto menu = contenant(c, a);
    // The window's label is checked before any widget is built.
    verifier_etiquette(c, a, "window", "window not found");
    montrer(c, menu, a);
    return json(nullptr);
  };
  // On Linux the application's menu is the menu bar of its window.
  t["plugin:menu|set_as_app_menu"] = [](Coquille& c, const ArgumentsOperation& a) { return en_barre(c, a); };
  t["plugin:menu|set_as_window_menu"] = [](Coquille& c, const ArgumentsOperation& a) {
    verifier_etiquette(c, a, "window", "window not found");
    return en_barre(c, a);
  };
  // The application menus of another system.
  for (const char* nom : {"plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_windows_menu_for_nsapp"})
    t[nom] = [](Coquille& c, const ArgumentsOperation& a) {
      // Nothing changes here, but the call still fails unless it designates a submenu.
      du_genre(c, a, {GenreMenu::sous_menu});
      return json(nullptr);
    };
  t["plugin:menu|text"] = [](Coquille& c, const ArgumentsOperation& a) { return json(du_genre(c, a, avec_texte)->texte); };
  t["plugin:menu|set_text"] = [](Coquille& c, const ArgumentsOperation& a) {
    return changer(c, a, avec_texte, [&](ElementMenu& e) { e.texte = a.texte("text"); });
  };
  t["plugin:menu|is_enabled"] = [](Coquille& c, const ArgumentsOperation& a) { return json(du_genre(c, a, activables)->actif); };
  t["plugin:menu|set_enabled"] = [](Coquille& c, const ArgumentsOperation& a) {
    return changer(c, a, activables, [&](ElementMenu& e) { e.actif = a.booleen("enabled"); });
  };
  t["plugin:menu|set_accelerator"] = [](Coquille& c, const ArgumentsOperation& a) {
    return changer(c, a, {GenreMenu::element, GenreMenu::coche, GenreMenu::icone}, [&](ElementMenu& e) {
      const auto r = a.texte_facultatif("accelerator");
      // Checked before the assignment, so a shortcut that GTK cannot express leaves the old one in
      // place. An absent accelerator passes the test and clears the shortcut.
      if (r && raccourci_gtk(*r).empty()) a.echouer("accelerator", "invalid accelerator `" + *r + "`");
      e.raccourci = r;
    });
  };
  t["plugin:menu|is_checked"] = [](Coquille& c, const ArgumentsOperation& a) {
    return json(du_genre(c, a, {GenreMenu::coche})->coche);
  };
  t["plugin:menu|set_checked"] = [](Coquille& c, const ArgumentsOperation& a) {
    return changer(c, a, {GenreMenu::coche}, [&](ElementMenu& e) { e.coche = a.booleen("checked"); });
  };
  t["plugin:menu|set_icon"] = [](Coquille& c, const ArgumentsOperation& a) {
    return changer(c, a, {GenreMenu::icone}, [&](ElementMenu& e) {
      const json* v = a.facultatif("icon");
      // An absent icon removes the current one. If `image_argument` throws, the assignment never
      // happens and the icon stays.
      e.icone = v == nullptr ? nullptr : image_argument(c, a, "icon", *v);
    });
  };
}

}  // namespace plateforme
