// The program's one window, "main", built from its settings around the web view: size,
// minimum, maximised start, its state (full screen, minimised) and its events.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "config/contexte.h"
#include "plateforme/pont.h"
#include "plateforme/vue_web.h"

namespace plateforme {

// What the window tells its owner. Event-loop thread.
struct RappelsFenetre {
  std::function<void()> fermeture_demandee;         // the window stays open
  std::function<void(int, int)> redimensionnee;     // new size, physical pixels
};

class Fenetre final : public FenetrePont {
 public:
  // The window belongs to the application; it is shown by `montrer`.
  Fenetre(GtkApplication* application, const config::ReglagesFenetre& reglages, VueWeb& vue,
          RappelsFenetre rappels);
  ~Fenetre() override;
  Fenetre(const Fenetre&) = delete;
  Fenetre& operator=(const Fenetre&) = delete;

  void montrer();
  GtkWindow* gtk() const { return fenetre_; }
  // Out of the minimised state, shown, given the focus: each step is tried whatever the
  // previous one did.
  void ramener();

  std::string_view etiquette() const override { return reglages_.etiquette; }
  config::Origine origine_page() const override;
  void mettre_plein_ecran(bool oui);
  GdkWindowState etat() const { return etat_; }
  // A menu bar above the view (the page's window menu), in place of the one shown; nullptr
  // takes it away.
  void poser_barre_menu(GtkWidget* barre);
  // A plain text in place of the web view, for good (the view itself lives on, unshown).
  void remplacer_vue(const char* texte);

 private:
  static gboolean sur_fermeture(GtkWidget*, GdkEvent*, gpointer);
  static gboolean sur_etat(GtkWidget*, GdkEventWindowState*, gpointer);
  static void sur_taille(GtkWidget*, GdkRectangle*, gpointer);

  const config::ReglagesFenetre& reglages_;
  VueWeb& vue_;
  RappelsFenetre rappels_;
  GtkWindow* fenetre_ = nullptr;
  GtkBox* boite_ = nullptr;        // the menu bar, if any, then the view
  GtkWidget* barre_ = nullptr;
  GtkWidget* texte_ = nullptr;     // shown in place of the view, once there is one
  GdkWindowState etat_ = GdkWindowState(0);
  int largeur_ = 0;
  int hauteur_ = 0;
};

}  // namespace plateforme
