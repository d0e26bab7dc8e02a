// Choosing the windows' icon.
#include "plateforme/icone_fenetre.h"

#include <gtk/gtk.h>

namespace plateforme {

// Gives windows the theme's icon when the theme has one by that name, and otherwise decodes the
// embedded picture.
void poser_icone_fenetre(const std::string& nom) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (theme != nullptr && gtk_icon_theme_has_icon(theme, nom.c_str())) {
    gtk_window_set_default_icon_name(nom.c_str());
    return;
  }
  // The null destroy function leaves the built-in bytes alone: the stream reads them in place and
  // does not free them.
  GInputStream* flux = g_memory_input_stream_new_from_data(kIconeFenetre, static_cast<gssize>(kTailleIconeFenetre), nullptr);
  GdkPixbuf* image = gdk_pixbuf_new_from_stream(flux, nullptr, nullptr);
  g_object_unref(flux);
  if (image == nullptr) return;  // no icon rather than no window
  gtk_window_set_default_icon(image);
  g_object_unref(image);
}

}  // namespace plateforme
