// Building the window "main" and following its state.
#include "plateforme/fenetre.h"

#include <cmath>

#include "plateforme/schema.h"
#include "plateforme/temoin_fenetre.h"

namespace plateforme {
namespace {

// Rounds to the nearest pixel, halves away from zero: 799.5 gives 800 where a plain cast would
// give 799.
int pixels(double taille) { return static_cast<int>(std::lround(taille)); }

}  // namespace

Fenetre::Fenetre(GtkApplication* application, const config::ReglagesFenetre& reglages, VueWeb& vue,
                 RappelsFenetre rappels)
    : reglages_(reglages), vue_(vue), rappels_(std::move(rappels)) {
  fenetre_ = GTK_WINDOW(gtk_application_window_new(application));
  // GTK holds its own reference on a toplevel and drops it on destruction. This one keeps the
  // pointer valid until the destructor's unref.
  g_object_ref_sink(fenetre_);
  gtk_window_set_title(fenetre_, reglages.titre.c_str());
  gtk_window_set_default_size(fenetre_, pixels(reglages.taille.largeur), pixels(reglages.taille.hauteur));
  // The maximum fields stay at zero when no maximum is set, and GDK ignores them unless the mask
  // has GDK_HINT_MAX_SIZE.
  GdkGeometry limites{};
  limites.min_width = pixels(reglages.minimum.largeur);
  limites.min_height = pixels(reglages.minimum.hauteur);
  int masque = GDK_HINT_MIN_SIZE;
  if (reglages.maximum) {
    limites.max_width = pixels(reglages.maximum->largeur);
    limites.max_height = pixels(reglages.maximum->hauteur);
    masque |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(fenetre_, nullptr, &limites, GdkWindowHints(masque));
  gtk_window_set_resizable(fenetre_, reglages.redimensionnable);
  gtk_window_set_decorated(fenetre_, reglages.decoree);
  if (reglages.centree) gtk_window_set_position(fenetre_, GTK_WIN_POS_CENTER);
  if (reglages.maximisee) gtk_window_maximize(fenetre_);
  if (reglages.plein_ecran) gtk_window_fullscreen(fenetre_);
  boite_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  // Packed from the end and expanding, the view leaves the start of the box to a menu bar added
  // later, which so lands above it.
  gtk_box_pack_end(boite_, vue.widget(), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(fenetre_), GTK_WIDGET(boite_));

  g_signal_connect(fenetre_, "delete-event", G_CALLBACK(sur_fermeture), this);
  g_signal_connect(fenetre_, "window-state-event", G_CALLBACK(sur_etat), this);
  g_signal_connect(fenetre_, "size-allocate", G_CALLBACK(sur_taille), this);
  brancher_temoin_fenetre(fenetre_);
}

Fenetre::~Fenetre() {
  // The handlers hold a bare `this`, so they are cut before the destruction below can emit signals
  // into an object being torn down.
  g_signal_handlers_disconnect_by_data(fenetre_, this);
  gtk_widget_destroy(GTK_WIDGET(fenetre_));
  g_object_unref(fenetre_);
}

void Fenetre::montrer() {
  if (!reglages_.visible) return;
  gtk_widget_show_all(GTK_WIDGET(fenetre_));
  if (reglages_.focus) gtk_window_present(fenetre_);
}

void Fenetre::ramener() {
  gtk_window_deiconify(fenetre_);
  gtk_widget_show(GTK_WIDGET(fenetre_));
  gtk_window_present(fenetre_);
}

config::Origine Fenetre::origine_page() const {
  // Worked out from the view's current address at each call, so the answer follows navigation.
  return est_page_du_programme(vue_.adresse()) ? config::Origine::locale : config::Origine::distante;
}

// This is only a request to the window manager. `etat()` changes when the window-state event
// reaches `sur_etat`.
void Fenetre::mettre_plein_ecran(bool oui) {
  if (oui)
    gtk_window_fullscreen(fenetre_);
  else
    gtk_window_unfullscreen(fenetre_);
}

void Fenetre::poser_barre_menu(GtkWidget* barre) {
  // Destroying the old bar also takes it out of the box, so `barre` must be a different widget
  // from the one shown.
  if (barre_ != nullptr) gtk_widget_destroy(barre_);
  barre_ = barre;
  if (barre == nullptr) return;
  gtk_box_pack_start(boite_, barre, FALSE, FALSE, 0);
  gtk_widget_show_all(barre);
}

void Fenetre::remplacer_vue(const char* texte) {
  // The first text stays: a later call changes nothing, and the view is not removed twice.
  if (texte_ != nullptr) return;
  // The view holds its own reference: taken out of the window, it is not destroyed.
  gtk_container_remove(GTK_CONTAINER(boite_), vue_.widget());
  texte_ = gtk_label_new(texte);
  GtkLabel* etiquette = GTK_LABEL(texte_);
  gtk_label_set_line_wrap(etiquette, TRUE);
  gtk_label_set_justify(etiquette, GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(etiquette, 60);
  gtk_box_pack_end(boite_, texte_, TRUE, TRUE, 0);
  gtk_widget_show(texte_);
}

// A close request never closes the window by itself: the owner decides.
gboolean Fenetre::sur_fermeture(GtkWidget*, GdkEvent*, gpointer moi) {
  static_cast<Fenetre*>(moi)->rappels_.fermeture_demandee();
  // TRUE stops the event before GTK's default handling, which would destroy the window.
  return TRUE;
}

gboolean Fenetre::sur_etat(GtkWidget*, GdkEventWindowState* evenement, gpointer moi) {
  static_cast<Fenetre*>(moi)->etat_ = evenement->new_window_state;
  // FALSE lets the event go on to the other handlers.
  return FALSE;
}

void Fenetre::sur_taille(GtkWidget* widget, GdkRectangle* zone, gpointer moi) {
  auto* f = static_cast<Fenetre*>(moi);
  // GTK allocates in logical pixels: 800 x 600 at scale 2 is reported as 1600 x 1200.
  const int echelle = gtk_widget_get_scale_factor(widget);
  const int largeur = zone->width * echelle;
  const int hauteur = zone->height * echelle;
  // GTK may allocate again at the same size, so the owner is told only of real changes. The first
  // allocation differs from the initial 0 x 0 and is reported.
  if (largeur == f->largeur_ && hauteur == f->hauteur_) return;
  f->largeur_ = largeur;
  f->hauteur_ = hauteur;
  f->rappels_.redimensionnee(largeur, hauteur);
}

}  // namespace plateforme
