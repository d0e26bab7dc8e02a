// The witness of a shown window: when the program was started by the relaunch helper of an
// update, it creates the file that the helper named once its window is on screen, so that the
// helper keeps the new version rather than going back to the previous one.
#pragma once
#include <gtk/gtk.h>

namespace plateforme {

// When the environment names a witness file, creates it (empty, 0600, links not followed) at
// the window's first map event. Main thread.
void brancher_temoin_fenetre(GtkWindow* fenetre);

}  // namespace plateforme
