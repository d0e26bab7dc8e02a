// The "window" plug-in: the page reads its window's state; of the changes, only full screen
// and the maximise toggle.
#include <gtk/gtk.h>

#include <cctype>

#include "plateforme/coquille.h"
#include "plateforme/fenetre.h"
#include "plateforme/mesures_gtk.h"

namespace plateforme {
namespace {

using nlohmann::json;

// Every command registered through `lecture` passes here first, so a wrong label is refused before
// the command runs.
GtkWindow* fenetre_de(Coquille& c, const ArgumentsOperation& a) {
  verifier_etiquette(c, a, "label", "window not found");
  return c.fenetre.gtk();
}

// GTK measures in application pixels and the page is answered in physical ones; this whole number
// is the factor between them.
int echelle(GtkWindow* f) { return gtk_widget_get_scale_factor(GTK_WIDGET(f)); }

// The frame's rectangle on the screen, in application pixels (the window's own size before it
// is drawn).
GdkRectangle cadre(GtkWindow* f) {
  GdkRectangle r{};
  // The GdkWindow exists only once the widget is realized, hence the test here and in the
  // functions below.
  if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(f)); g != nullptr) {
    // Includes the borders and title bar that the window manager adds, which `gtk_window_get_size`
    // leaves out.
    gdk_window_get_frame_extents(g, &r);
  } else {
    gtk_window_get_position(f, &r.x, &r.y);
    gtk_window_get_size(f, &r.width, &r.height);
  }
  return r;
}

json position_interieure(GtkWindow* f) {
  int x = 0;
  int y = 0;
  // Before the window is realized the position stays 0, 0. Otherwise it is the origin of the
  // content, not of the frame: 100, 50 at scale 2 is answered as 200, 100.
  if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(f)); g != nullptr) gdk_window_get_origin(g, &x, &y);
  return position_json(x * echelle(f), y * echelle(f));
}

json taille_interieure(GtkWindow* f) {
  int l = 0;
  int h = 0;
  // The size without the window manager's decorations; `cadre` gives the one with them.
  gtk_window_get_size(f, &l, &h);
  return taille_json(l * echelle(f), h * echelle(f));
}

GdkMonitor* ecran_de(GtkWindow* f) {
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(f));
  GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(f));
  // A window not yet realized is on no monitor, so the display's first one is taken.
  return g != nullptr ? gdk_display_get_monitor_at_window(d, g) : gdk_display_get_monitor(d, 0);
}

GdkMonitor* ecran_principal(GtkWindow* f) {
  GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(f));
  // A display may have no primary monitor, as is usual on Wayland; the first one then takes its
  // place.
  GdkMonitor* m = gdk_display_get_primary_monitor(d);
  return m != nullptr ? m : gdk_display_get_monitor(d, 0);
}

json ecrans(GtkWindow* f) {
  GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(f));
  json r = json::array();
  for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) r.push_back(ecran_json(gdk_display_get_monitor(d, i)));
  return r;
}

json ecran_au_point(GtkWindow* f, const ArgumentsOperation& a) {
  // The point is in physical pixels, whereas GDK's geometry is in application pixels.
  const double x = a.reel("x");
  const double y = a.reel("y");
  GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(f));
  for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) {
    GdkMonitor* m = gdk_display_get_monitor(d, i);
    const int e = gdk_monitor_get_scale_factor(m);
    GdkRectangle g;
    gdk_monitor_get_geometry(m, &g);
    // Each monitor is scaled by its own factor: 1280 wide at 0 and scale 2 covers x from 0 up to,
    // but not including, 2560. The open right and bottom edges keep a point on a shared border
    // from matching the monitor that ends there.
    if (x >= g.x * e && x < (g.x + g.width) * e && y >= g.y * e && y < (g.y + g.height) * e)
      return ecran_json(m);
  }
  // A point outside all the monitors is answered with null, not an error.
  return nullptr;
}

json pointeur(GtkWindow* f) {
  GdkSeat* siege = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(f)));
  int x = 0;
  int y = 0;
  // Without a seat or a pointer device the answer stays 0, 0.
  if (GdkDevice* p = siege == nullptr ? nullptr : gdk_seat_get_pointer(siege); p != nullptr)
    gdk_device_get_position(p, nullptr, &x, &y);
  // The position is relative to the screen, not to the window, but it is scaled by the window's
  // factor.
  return {{"x", static_cast<double>(x * echelle(f))}, {"y", static_cast<double>(y * echelle(f))}};
}

// "dark" when the desktop's theme asks for dark windows, "light" otherwise.
json theme(GtkWindow* f) {
  GtkSettings* s = gtk_widget_get_settings(GTK_WIDGET(f));
  gboolean sombre = FALSE;
  gchar* nom = nullptr;
  // `g_object_get` hands over a copy of the theme's name, which must be freed; it may be null.
  g_object_get(s, "gtk-application-prefer-dark-theme", &sombre, "gtk-theme-name", &nom, nullptr);
  std::string n = nom == nullptr ? "" : nom;
  g_free(nom);
  // The cast to unsigned char is needed because `tolower` is undefined for negative values, which
  // the bytes of a non-ASCII name can be.
  for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // Either sign is enough: the preference, or the name's ending. "Yaru-Dark" is lowered to
  // "yaru-dark" and matches; "Darkness" does not.
  return sombre || n.ends_with("-dark") || n.ends_with(":dark") ? "dark" : "light";
}

// The state is a set of bits, so a window can be both maximized and minimized; only the bit asked
// for is tested.
bool etat(Coquille& c, GdkWindowState quoi) { return (c.fenetre.etat() & quoi) != 0; }

using Lecture = json (*)(Coquille&, GtkWindow*, const ArgumentsOperation&);

// Registers one command under the plug-in's prefix. `Lecture` is a plain function pointer, so the
// lambdas given here cannot capture anything; what they need comes through their three parameters.
void lecture(TableOperations& t, const char* nom, Lecture f) {
  t[std::string("plugin:window|") + nom] = [f](Coquille& c, const ArgumentsOperation& a) {
    return f(c, fenetre_de(c, a), a);
  };
}

}  // namespace

void greffon_window(TableOperations& t) {
  lecture(t, "get_all_windows", [](Coquille& c, GtkWindow*, const ArgumentsOperation&) {
    // The host has a single window, so the list holds just its label.
    return json::array({c.contexte.fenetre.etiquette});
  });
  lecture(t, "title", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) {
    const char* titre = gtk_window_get_title(f);
    // GTK gives null for a title never set, which is answered as an empty string.
    return json(titre == nullptr ? "" : titre);
  });
  lecture(t, "scale_factor", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) {
    return json(static_cast<double>(echelle(f)));
  });
  lecture(t, "inner_position", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) { return position_interieure(f); });
  lecture(t, "outer_position", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) {
    const GdkRectangle r = cadre(f);
    return position_json(r.x * echelle(f), r.y * echelle(f));
  });
  lecture(t, "inner_size", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) { return taille_interieure(f); });
  lecture(t, "outer_size", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) {
    const GdkRectangle r = cadre(f);
    return taille_json(r.width * echelle(f), r.height * echelle(f));
  });
  lecture(t, "is_fullscreen", [](Coquille& c, GtkWindow*, const ArgumentsOperation&) {
    return json(etat(c, GDK_WINDOW_STATE_FULLSCREEN));
  });
  lecture(t, "is_minimized", [](Coquille& c, GtkWindow*, const ArgumentsOperation&) {
    return json(etat(c, GDK_WINDOW_STATE_ICONIFIED));
  });
  lecture(t, "is_maximized", [](Coquille& c, GtkWindow*, const ArgumentsOperation&) {
    return json(etat(c, GDK_WINDOW_STATE_MAXIMIZED));
  });
  lecture(t, "is_always_on_top", [](Coquille& c, GtkWindow*, const ArgumentsOperation&) {
    return json(etat(c, GDK_WINDOW_STATE_ABOVE));
  });
  lecture(t, "is_focused", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) {
    // gboolean is an int: without the comparison, here and in the commands below, the page would
    // get 0 or 1 instead of false or true.
    return json(gtk_window_is_active(f) != FALSE);
  });
  lecture(t, "is_decorated", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) {
    return json(gtk_window_get_decorated(f) != FALSE);
  });
  lecture(t, "is_resizable", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) {
    return json(gtk_window_get_resizable(f) != FALSE);
  });
  // Maximising and minimising follow the window's settings (both allowed), as its frame shows.
  lecture(t, "is_maximizable", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) {
    // The same condition that `internal_toggle_maximize` tests, so the answer and the toggle
    // agree.
    return json(gtk_window_get_resizable(f) != FALSE);
  });
  lecture(t, "is_minimizable", [](Coquille&, GtkWindow*, const ArgumentsOperation&) { return json(true); });
  lecture(t, "is_closable", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) {
    return json(gtk_window_get_deletable(f) != FALSE);
  });
  lecture(t, "is_visible", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) {
    // This is the widget's own shown flag: a minimized window still counts as visible.
    return json(gtk_widget_get_visible(GTK_WIDGET(f)) != FALSE);
  });
  lecture(t, "is_enabled", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) {
    return json(gtk_widget_is_sensitive(GTK_WIDGET(f)) != FALSE);
  });
  lecture(t, "theme", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) { return theme(f); });
  lecture(t, "cursor_position", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) { return pointeur(f); });
  lecture(t, "current_monitor", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) { return ecran_json(ecran_de(f)); });
  lecture(t, "primary_monitor", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) {
    return ecran_json(ecran_principal(f));
  });
  lecture(t, "available_monitors", [](Coquille&, GtkWindow* f, const ArgumentsOperation&) { return ecrans(f); });
  lecture(t, "monitor_from_point", [](Coquille&, GtkWindow* f, const ArgumentsOperation& a) {
    return ecran_au_point(f, a);
  });
  // Scenes and activities belong to phones and tablets.
  lecture(t, "activity_name", [](Coquille&, GtkWindow*, const ArgumentsOperation&) { return json(nullptr); });
  lecture(t, "scene_identifier", [](Coquille&, GtkWindow*, const ArgumentsOperation&) { return json(nullptr); });

  // The two changes the page may make.
  lecture(t, "set_fullscreen", [](Coquille& c, GtkWindow*, const ArgumentsOperation& a) {
    c.fenetre.mettre_plein_ecran(a.booleen("value"));
    return json(nullptr);
  });
  lecture(t, "internal_toggle_maximize", [](Coquille& c, GtkWindow* f, const ArgumentsOperation&) {
    // On a window of fixed size the toggle does nothing, and the page still gets null.
    if (gtk_window_get_resizable(f)) {
      // GTK only asks the window manager for the change, so `is_maximized` may give the old state
      // until the manager has carried it out.
      if (etat(c, GDK_WINDOW_STATE_MAXIMIZED))
        gtk_window_unmaximize(f);
      else
        gtk_window_maximize(f);
    }
    return json(nullptr);
  });
}

}  // namespace plateforme
