// Building GTK menus from the page's menu model, and the predefined items' actions.
#include "plateforme/menu_gtk.h"

#include <webkit2/webkit2.h>

#include <sstream>

#include "plateforme/fenetre.h"
#include "plateforme/vue_web.h"

namespace plateforme {
namespace {

// "&File" → "_File"; "&&" is a plain "&"; a plain "_" stays one.
std::string mnemonique(const std::string& texte) {
  // GTK reads a single "_" as the mark of the mnemonic letter, hence the doubling of plain ones.
  // "A_b && &Save" gives "A__b & _Save".
  std::string r;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (texte[i] == '_') {
      r += "__";
    } else if (texte[i] == '&' && i + 1 < texte.size() && texte[i + 1] == '&') {
      // This case has to be tested before the lone "&", and the second "&" skipped, or "&&" would
      // give "__", which GTK shows as an underscore.
      r += '&';
      ++i;
    } else if (texte[i] == '&') {
      r += '_';
    } else {
      r += texte[i];
    }
  }
  return r;
}

// `actif` is the state as it is now, so true calls `non` and false calls `oui`: a maximized window
// is unmaximized.
void basculer(GtkWindow* f, bool actif, void (*oui)(GtkWindow*), void (*non)(GtkWindow*)) {
  (actif ? non : oui)(f);
}

// What a predefined item does here; those that belong to another system do nothing.
void agir_predefini(Coquille& c, const std::string& nom) {
  GtkWindow* f = c.fenetre.gtk();
  WebKitWebView* vue = WEBKIT_WEB_VIEW(c.vue.widget());
  // Read when the item is chosen, not when the menu was built, so a toggle starts from the
  // window's current state.
  const auto etat = [&](GdkWindowState s) { return (c.fenetre.etat() & s) != 0; };
  // At most one of these tests can hit, as the names all differ. Hide, HideOthers and ShowAll
  // match none of them.
  if (nom == "Copy") webkit_web_view_execute_editing_command(vue, WEBKIT_EDITING_COMMAND_COPY);
  if (nom == "Cut") webkit_web_view_execute_editing_command(vue, WEBKIT_EDITING_COMMAND_CUT);
  if (nom == "Paste") webkit_web_view_execute_editing_command(vue, WEBKIT_EDITING_COMMAND_PASTE);
  if (nom == "SelectAll") webkit_web_view_execute_editing_command(vue, WEBKIT_EDITING_COMMAND_SELECT_ALL);
  if (nom == "Undo") webkit_web_view_execute_editing_command(vue, WEBKIT_EDITING_COMMAND_UNDO);
  if (nom == "Redo") webkit_web_view_execute_editing_command(vue, WEBKIT_EDITING_COMMAND_REDO);
  if (nom == "Minimize") gtk_window_iconify(f);
  if (nom == "Maximize") basculer(f, etat(GDK_WINDOW_STATE_MAXIMIZED), gtk_window_maximize, gtk_window_unmaximize);
  if (nom == "Fullscreen") c.fenetre.mettre_plein_ecran(!etat(GDK_WINDOW_STATE_FULLSCREEN));
  // Closing goes through the window's close request: the page asks first, the lamps go dark.
  if (nom == "CloseWindow" || nom == "Quit") gtk_window_close(f);
  if (nom == "About")
    gtk_show_about_dialog(f, "program-name", c.contexte.identite.produit.c_str(), "version",
                          c.contexte.identite.version.c_str(), "comments",
                          c.contexte.identite.description.c_str(), nullptr);
}

// What the handler of one widget needs. The shared pointer keeps the model item alive even if the
// model drops it while the widget still exists; the Coquille is a plain pointer and must outlive
// the widget.
struct Activation {
  Coquille* coquille;
  std::shared_ptr<ElementMenu> element;
};

void sur_activation(GtkMenuItem* item, gpointer donnees) {
  auto* a = static_cast<Activation*>(donnees);
  ElementMenu& e = *a->element;
  // GTK flips the check mark before it runs this handler, so the value read is the new one.
  // Keeping it in the model lets the next rebuild show the same mark.
  if (e.genre == GenreMenu::coche) e.coche = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
  if (e.genre == GenreMenu::predefini) agir_predefini(*a->coquille, e.predefini);
}

GtkWidget* item_avec_icone(const ElementMenu& e) {
  GtkWidget* item = gtk_menu_item_new();
  GtkWidget* boite = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  if (e.icone) {
    // Scaled to 16 by 16 whatever the image's shape, so proportions are not kept.
    GdkPixbuf* petite = gdk_pixbuf_scale_simple(e.icone->pixbuf(), 16, 16, GDK_INTERP_BILINEAR);
    gtk_container_add(GTK_CONTAINER(boite), gtk_image_new_from_pixbuf(petite));
    // The image widget holds its own reference, so the one from the scaling is released here.
    g_object_unref(petite);
  }
  GtkWidget* texte = gtk_accel_label_new(mnemonique(e.texte).c_str());
  gtk_label_set_use_underline(GTK_LABEL(texte), TRUE);
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(texte), item);
  // The label must stay the last child of the box: widget_item takes the last one to set the
  // accelerator on it.
  gtk_box_pack_end(GTK_BOX(boite), texte, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(item), boite);
  return item;
}

GtkWidget* widget_item(Coquille& c, const std::shared_ptr<ElementMenu>& e) {
  if (e->genre == GenreMenu::predefini && e->predefini == "Separator") return gtk_separator_menu_item_new();
  GtkWidget* item = nullptr;
  if (e->genre == GenreMenu::coche) {
    item = gtk_check_menu_item_new_with_mnemonic(mnemonique(e->texte).c_str());
    // Done before the handler is connected: a change of state emits "activate", which would
    // otherwise run sur_activation while the menu is still being built.
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), e->coche);
  } else if (e->genre == GenreMenu::icone) {
    item = item_avec_icone(*e);
  } else {
    item = gtk_menu_item_new_with_mnemonic(mnemonique(e->texte).c_str());
  }
  gtk_widget_set_sensitive(item, e->actif);
  if (e->genre == GenreMenu::sous_menu) {
    // widget_menu calls back here for each child, so submenus nest. The early return means a
    // submenu gets neither an accelerator text nor an activation handler.
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), widget_menu(c, e, false));
    return item;
  }
  if (e->raccourci) {
    guint touche = 0;
    GdkModifierType mods{};
    // A shortcut GTK cannot read comes back empty from raccourci_gtk; `touche` then stays 0 and
    // the label is left without one.
    gtk_accelerator_parse(raccourci_gtk(*e->raccourci).c_str(), &touche, &mods);
    GtkWidget* etiquette = gtk_bin_get_child(GTK_BIN(item));
    // An icon item holds a box whose last child is the label; the other kinds hold the label
    // directly. Freeing the list does not touch the widgets.
    if (GTK_IS_BOX(etiquette)) {
      GList* enfants = gtk_container_get_children(GTK_CONTAINER(etiquette));
      etiquette = GTK_WIDGET(g_list_last(enfants)->data);
      g_list_free(enfants);
    }
    // This sets only the text drawn beside the label; it binds no key.
    if (GTK_IS_ACCEL_LABEL(etiquette) && touche != 0) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(etiquette), touche, mods);
  }
  // The notifier deletes the Activation when the connection goes away with the widget, so a
  // rebuilt menu leaves none behind.
  g_signal_connect_data(item, "activate", G_CALLBACK(sur_activation), new Activation{&c, e},
                        [](gpointer d, GClosure*) { delete static_cast<Activation*>(d); }, GConnectFlags(0));
  return item;
}

}  // namespace

GtkWidget* widget_menu(Coquille& c, const std::shared_ptr<ElementMenu>& menu, bool barre) {
  GtkWidget* contenant = barre ? gtk_menu_bar_new() : gtk_menu_new();
  for (const auto& e : menu->enfants) gtk_menu_shell_append(GTK_MENU_SHELL(contenant), widget_item(c, e));
  // On a GtkMenu this shows the items but does not pop up the menu itself.
  gtk_widget_show_all(contenant);
  return contenant;
}

void rafraichir_menus(Coquille& c) {
  // Existing widgets do not follow the model, so a change is seen only once they are replaced by
  // new ones.
  if (c.menu_fenetre) c.fenetre.poser_barre_menu(widget_menu(c, c.menu_fenetre, true));
  for (const auto& [rid, objet] : c.ressources.ouvertes())
    if (auto* porteur = dynamic_cast<PorteurMenu*>(objet.get())) porteur->reconstruire_menu(c);
}

std::string raccourci_gtk(const std::string& raccourci) {
  std::string r;
  std::istringstream parties(raccourci);
  std::string p;
  std::string touche;
  while (std::getline(parties, p, '+')) {
    std::string m;
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes; hence the cast.
    for (char ch : p) m += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (m == "cmdorctrl" || m == "commandorcontrol" || m == "ctrl" || m == "control")
      r += "<Control>";
    else if (m == "shift")
      r += "<Shift>";
    else if (m == "alt" || m == "option")
      r += "<Alt>";
    else if (m == "super" || m == "cmd" || m == "command" || m == "meta")
      r += "<Super>";
    else
      touche = p.size() == 1 ? m : p;
  }
  // The key goes last wherever the page wrote it: "S+Ctrl" gives "<Control>s". A single letter is
  // lowered, but a longer name such as "Delete" keeps its case, as GDK's key names are
  // case-sensitive. Of several keys the last one stays.
  r += touche;
  guint k = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(r.c_str(), &k, &mods);
  // The parse is only a trial: "Shift" alone gives "<Shift>", which holds no key, so the result is
  // empty.
  return k == 0 ? std::string() : r;
}

}  // namespace plateforme
