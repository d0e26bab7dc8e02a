// The web view that fills the window: its web context (custom scheme, kept website data,
// automation in test builds), its settings, the navigation guard, and the files dropped on it.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/contexte.h"

namespace plateforme {

// What the view tells its owner. Event-loop thread.
struct RappelsVue {
  // A new document started loading, or the page's process ended: the page is new.
  std::function<void()> page_neuve;
  // Files dropped on the view: their paths in the order given, the point in physical pixels.
  std::function<void(std::vector<std::filesystem::path>, double, double)> depot;
  // A WebDriver session asked to close the view (test builds only).
  std::function<void()> fermeture_automatisation;
};

class VueWeb {
 public:
  // `contexte` must outlive the view.
  VueWeb(const config::Contexte& contexte, RappelsVue rappels);
  ~VueWeb();
  VueWeb(const VueWeb&) = delete;
  VueWeb& operator=(const VueWeb&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(vue_); }
  WebKitUserContentManager* contenu() const { return contenu_; }
  std::string adresse() const;

  void charger(const std::string& adresse);
  // Runs a script built by the host (never from outside text) in the page.
  void executer(const std::string& script);

 private:
  static gboolean decider(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static void chargement(WebKitWebView*, WebKitLoadEvent, gpointer);
  static void processus_termine(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static gboolean depot_lache(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
  static void donnees_glissees(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint,
                               guint, gpointer);
  static void automatisation(WebKitWebContext*, WebKitAutomationSession*, gpointer);
  static WebKitWebView* vue_pour_automatisation(WebKitAutomationSession*, gpointer);
  static void fermer_par_automatisation(WebKitWebView*, gpointer);

  void livrer_depot(GdkDragContext* glisse);

  const config::Contexte& contexte_;
  RappelsVue rappels_;
  WebKitWebContext* web_ = nullptr;
  WebKitUserContentManager* contenu_ = nullptr;
  WebKitWebView* vue_ = nullptr;

  // The drag in progress: the paths it carries (asked for while it moves) and, once it was
  // released, the point where it was released.
  GdkDragContext* glisse_ = nullptr;
  std::vector<std::filesystem::path> chemins_glisses_;
  bool chemins_recus_ = false;
  bool lache_ = false;
  double lache_x_ = 0;
  double lache_y_ = 0;
};

}  // namespace plateforme
