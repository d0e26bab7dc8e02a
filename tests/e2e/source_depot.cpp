// A small window from which the end-to-end tests drag files onto the program, as a file
// manager would: `source_depot FILE…` offers the files as a URI list to any drop target.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> adresses;

// Each step of the drag on the standard output, for the test to know what became of it.
void dire(const char* quoi) {
  std::printf("%s\n", quoi);
  std::fflush(stdout);
}

void donner(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer) {
  dire("donnees");
  std::vector<const gchar*> liste;
  for (const std::string& a : adresses) liste.push_back(a.c_str());
  liste.push_back(nullptr);
  gtk_selection_data_set_uris(selection, const_cast<gchar**>(liste.data()));
}

gboolean montree(GtkWidget*, GdkEvent*, gpointer) {
  dire("pret");
  return FALSE;
}

// The window under the pointer answered the drag's last position: it takes the files (an
// action) or not. A release before a taker has answered ends the drag with no drop.
void action_changee(GdkDragContext*, GdkDragAction action, gpointer) { dire(action != 0 ? "accepte" : "refuse"); }

void commence(GtkWidget*, GdkDragContext* contexte, gpointer) {
  dire("debut");
  g_signal_connect(contexte, "action-changed", G_CALLBACK(action_changee), nullptr);
}

void fini(GtkWidget*, GdkDragContext*, gpointer) { dire("fin"); }

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  for (int i = 1; i < argc; ++i) {
    gchar* a = g_filename_to_uri(argv[i], nullptr, nullptr);
    if (a != nullptr) adresses.emplace_back(a);
    g_free(a);
  }
  GtkWidget* fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(fenetre), "source-depot");
  gtk_window_set_default_size(GTK_WINDOW(fenetre), 240, 160);
  gtk_window_set_keep_above(GTK_WINDOW(fenetre), TRUE);
  gtk_window_move(GTK_WINDOW(fenetre), 1300, 700);
  GtkWidget* zone = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(zone), gtk_label_new("fichiers"));
  gtk_container_add(GTK_CONTAINER(fenetre), zone);
  GtkTargetEntry cible{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(zone, GDK_BUTTON1_MASK, &cible, 1, GDK_ACTION_COPY);
  g_signal_connect(zone, "drag-data-get", G_CALLBACK(donner), nullptr);
  g_signal_connect(zone, "drag-begin", G_CALLBACK(commence), nullptr);
  g_signal_connect(zone, "drag-end", G_CALLBACK(fini), nullptr);
  g_signal_connect(fenetre, "map-event", G_CALLBACK(montree), nullptr);
  g_signal_connect(fenetre, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(fenetre);
  gtk_main();
  return 0;
}
