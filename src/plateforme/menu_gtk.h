// The page's menus as GTK widgets: made afresh from the model each time they show (window menu
// bar, pop-up, tray icon menu), and what their items do when chosen.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "plateforme/menu_coquille.h"

namespace plateforme {

// A GtkMenuBar (`barre`) or a GtkMenu holding the container's items; a floating reference.
GtkWidget* widget_menu(Coquille& c, const std::shared_ptr<ElementMenu>& menu, bool barre);

// Shows the changed model wherever it shows: the window's menu bar and the tray icons' menus.
void rafraichir_menus(Coquille& c);

// "CmdOrCtrl+Shift+S" → "<Control><Shift>s"; empty when GTK cannot read the result.
std::string raccourci_gtk(const std::string& raccourci);

}  // namespace plateforme
