// Making the page's menu items from their options, and naming them back.
#include "plateforme/menu_coquille.h"

#include <array>
#include <utility>

namespace plateforme {
namespace {

using nlohmann::json;

// One row of the table below. `nom` is matched exactly against what the page sends and then
// becomes the item's `predefini`, the string by which the GTK side picks the action.
struct Predefini {
  const char* nom;
  const char* texte;
};

// The predefined items and the text each shows when the page gives none.
constexpr std::array<Predefini, 16> predefinis{{
    {"Separator", ""}, {"Copy", "Copy"}, {"Cut", "Cut"}, {"Paste", "Paste"},
    {"SelectAll", "Select All"}, {"Undo", "Undo"}, {"Redo", "Redo"}, {"Minimize", "Minimize"},
    {"Maximize", "Maximize"}, {"Fullscreen", "Toggle Full Screen"}, {"Hide", "Hide"},
    {"HideOthers", "Hide Others"}, {"ShowAll", "Show All"}, {"CloseWindow", "Close Window"},
    {"Quit", "Quit"}, {"About", "About"},
}};

// Read in both directions, by nom_genre and by genre_argument: a new GenreMenu value needs its row
// here, or it is named "MenuItem" and the page has no name for it.
constexpr std::array<std::pair<GenreMenu, const char*>, 6> genres{{
    {GenreMenu::menu, "Menu"}, {GenreMenu::element, "MenuItem"}, {GenreMenu::predefini, "Predefined"},
    {GenreMenu::sous_menu, "Submenu"}, {GenreMenu::coche, "Check"}, {GenreMenu::icone, "Icon"},
}};

// "Copy", or {"About": …} (the about box's details are not kept: the host shows its own).
void lire_predefini(const ArgumentsOperation& a, const json& v, ElementMenu& e) {
  std::string nom;
  if (v.is_string()) nom = v.get<std::string>();
  // Only an object with a single key names an item by that key. Any other shape leaves `nom`
  // empty, which matches no row and ends in the error below.
  if (v.is_object() && v.size() == 1) nom = v.begin().key();
  for (const Predefini& p : predefinis)
    if (nom == p.nom) {
      e.predefini = p.nom;
      e.texte = p.texte;
      return;
    }
  a.echouer("options", "unknown variant of predefined menu item");
}

// An absent key and an explicit null both give nullptr, so {"text": null} keeps the default just
// as {} does. The pointer looks into `o`, which must outlive it.
const json* membre(const json& o, const char* cle) {
  const auto i = o.find(cle);
  return i == o.end() || i->is_null() ? nullptr : &*i;
}

std::string texte_de(const ArgumentsOperation& a, const json& v) {
  if (!v.is_string()) a.echouer("options", "invalid type: expected a string");
  return v.get<std::string>();
}

bool booleen_de(const ArgumentsOperation& a, const json& v) {
  if (!v.is_boolean()) a.echouer("options", "invalid type: expected a boolean");
  return v.get<bool>();
}

// The kind of a new item given by its options alone (inside a menu's list of items).
GenreMenu genre_des_options(const json& o) {
  // The order decides when several keys are present: {"checked": true, "icon": …} makes a check
  // item. Only presence counts here, so a key set to null selects the kind too.
  if (o.contains("item")) return GenreMenu::predefini;
  if (o.contains("items")) return GenreMenu::sous_menu;
  if (o.contains("checked")) return GenreMenu::coche;
  if (o.contains("icon")) return GenreMenu::icone;
  return GenreMenu::element;
}

}  // namespace

const char* nom_genre(GenreMenu g) {
  for (const auto& [genre, nom] : genres)
    if (genre == g) return nom;
  return "MenuItem";
}

GenreMenu genre_argument(const ArgumentsOperation& a, const char* cle, const json& v) {
  if (v.is_string())
    for (const auto& [genre, nom] : genres)
      if (v == nom) return genre;
  // Nothing is returned after this call, so the function counts on `echouer` not coming back.
  a.echouer(cle, "unknown variant, expected one of `Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`");
}

// Depth first in display order: a child is compared before its own children are searched, so of
// two items with the same id the first one met wins. The menu it is called on is not compared
// itself.
std::shared_ptr<ElementMenu> ElementMenu::trouver(const std::string& cherche) const {
  for (const auto& e : enfants) {
    if (e->id == cherche) return e;
    if (auto dedans = e->trouver(cherche)) return dedans;
  }
  return nullptr;
}

// Builds the model only. The item gets no rid here; `paire` and `triple` add it to the resources
// when it is named to the page.
std::shared_ptr<ElementMenu> nouvel_element(Coquille& c, const ArgumentsOperation& a, GenreMenu genre,
                                            const json& options) {
  auto e = std::make_shared<ElementMenu>();
  e->genre = genre;
  if (!options.is_null() && !options.is_object()) a.echouer("options", "invalid type: expected a map");
  // Null options count as an empty map, so an item can be made with nothing but defaults.
  const json o = options.is_object() ? options : json::object();
  // The counter moves only when the page gave no id: at 7, the item becomes "7" and the next one
  // "8".
  if (const json* id = membre(o, "id"))
    e->id = texte_de(a, *id);
  else
    e->id = std::to_string(c.prochain_id++);
  // Must run before "text" is read, because it sets the predefined label: {"item": "Quit", "text":
  // "Leave"} ends as "Leave". A missing "item" arrives as null and fails as an unknown variant.
  if (genre == GenreMenu::predefini) lire_predefini(a, o.value("item", json()), *e);
  if (const json* t = membre(o, "text")) e->texte = texte_de(a, *t);
  if (const json* v = membre(o, "enabled")) e->actif = booleen_de(a, *v);
  // The kind is tested before the value is read, so a key meant for another kind is passed over
  // without a type check. The same holds for "icon" and "items" below.
  if (const json* v = membre(o, "checked"); v != nullptr && genre == GenreMenu::coche) e->coche = booleen_de(a, *v);
  if (const json* v = membre(o, "accelerator")) e->raccourci = texte_de(a, *v);
  if (const json* v = membre(o, "icon"); v != nullptr && genre == GenreMenu::icone) e->icone = image_argument(c, a, "options", *v);
  if (const json* v = membre(o, "items"); v != nullptr && e->contenant()) {
    if (!v->is_array()) a.echouer("options", "invalid type: expected a sequence");
    // element_argument comes back to nouvel_element for new entries, which builds nested submenus
    // to any depth. An entry [rid, kind] puts in the existing object itself, shared and not
    // copied.
    for (const json& item : *v) e->enfants.push_back(element_argument(c, a, "options", item));
  }
  return e;
}

std::shared_ptr<ElementMenu> element_argument(Coquille& c, const ArgumentsOperation& a, const char* cle,
                                              const json& v) {
  if (v.is_array() && v.size() == 2) {
    auto e = c.ressources.obtenir<ElementMenu>(a.entier_de(cle, v[0]));
    // A Menu is refused even when its kind agrees, since only submenus nest: [5, "Menu"] fails
    // with the same text as a wrong kind.
    if (e->genre != genre_argument(a, cle, v[1]) || e->genre == GenreMenu::menu)
      throw appli::ErreurPont(TableRessources::texte_invalide(a.entier_de(cle, v[0])));
    return e;
  }
  if (!v.is_object()) a.echouer(cle, "data did not match any variant of untagged enum MenuItemPayloadKind");
  return nouvel_element(c, a, genre_des_options(v), v);
}

std::shared_ptr<ElementMenu> element_designe(Coquille& c, const ArgumentsOperation& a) {
  const std::uint32_t rid = a.entier("rid");
  const GenreMenu genre = genre_argument(a, "kind", a.requis("kind"));
  auto e = c.ressources.obtenir<ElementMenu>(rid);
  // Unlike in element_argument, a Menu is accepted here, as long as the page named it by its right
  // kind.
  if (e->genre != genre) throw appli::ErreurPont(TableRessources::texte_invalide(rid));
  return e;
}

json paire(Coquille& c, const std::shared_ptr<ElementMenu>& e) { return json::array({c.ressources.ajouter(e), e->id}); }

// The kind goes along because the page must send it back with the rid, and it is then checked
// against the resource.
json triple(Coquille& c, const std::shared_ptr<ElementMenu>& e) {
  return json::array({c.ressources.ajouter(e), e->id, nom_genre(e->genre)});
}

std::shared_ptr<ElementMenu> menu_par_defaut(Coquille& c) {
  // An empty set of arguments, passed because nouvel_element reports its errors through one.
  const ArgumentsOperation aucun("create_default", "{}");
  const auto predefini = [](const char* nom) { return json{{"item", nom}}; };
  const json options = {{"items", json::array({
      {{"text", "File"}, {"items", json::array({predefini("CloseWindow"), predefini("Quit")})}},
      {{"text", "Edit"}, {"items", json::array({predefini("Undo"), predefini("Redo"), predefini("Separator"),
                                                predefini("Cut"), predefini("Copy"), predefini("Paste"),
                                                predefini("SelectAll")})}},
      {{"text", "Window"}, {"items", json::array({predefini("Minimize"), predefini("Maximize"),
                                                  predefini("Separator"), predefini("CloseWindow")})}},
      {{"text", "Help"}, {"items", json::array({predefini("About")})}},
  })}};
  // The default menu takes the same path as one described by the page. No entry gives an id, so
  // they are numbered parent first: the menu n, File n+1, its CloseWindow n+2.
  return nouvel_element(c, aucun, GenreMenu::menu, options);
}

}  // namespace plateforme
