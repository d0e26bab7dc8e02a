// The web view that fills the window: its web context (custom scheme, kept website data,
// automation in test builds), its settings, the navigation guard, and the files dropped on it.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/contexte.h"

namespace plateforme {

// A file drag from outside the program, as the page hears of it.
enum class Glissement { entree, survol, sortie, depot };

// How a call of the page awaited at most a while ended.
enum class FinAppel {
  reponse,  // the page answered (what it answered has settled)
  echec,    // the call failed: no such function, no page process, a new document
  delai,    // the page did not answer in time
};

// What the view tells its owner. Event-loop thread.
struct RappelsVue {
  // A new document started loading, or replaced the old one (which ran until then), or the
  // page's process ended: the page is new.
  std::function<void()> page_neuve;
  // The page's process ended without the program asking (a crash, a kill, the memory limit):
  // the view shows nothing until it loads a page again.
  std::function<void()> processus_perdu;
  // Files dragged from outside over the view: where the pointer is, in physical pixels (none
  // for `sortie`). The page never sees the paths.
  std::function<void(Glissement, std::optional<std::pair<double, double>>)> glissement;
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
  // Runs `corps`, the body of a function built by the host, in the page, and calls `fini` once,
  // on the event-loop thread, with how it ended: when what it answers has settled (a promise is
  // awaited), when it fails (no such function, no page process), or after `delai`, whichever
  // comes first.
  void appeler_au_plus(std::string_view corps, std::chrono::milliseconds delai, std::function<void(FinAppel)> fini);

 private:
  static gboolean decider(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static void chargement(WebKitWebView*, WebKitLoadEvent, gpointer);
  static void processus_termine(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
  static gboolean glisse_survol(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
  static void glisse_sortie(GtkWidget*, GdkDragContext*, guint, gpointer);
  static gboolean glisse_lache(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer);
  static void glisse_donnees(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint,
                             guint, gpointer);
  static void automatisation(WebKitWebContext*, WebKitAutomationSession*, gpointer);
  static WebKitWebView* vue_pour_automatisation(WebKitAutomationSession*, gpointer);
  static void fermer_par_automatisation(WebKitWebView*, gpointer);

  std::pair<double, double> physique(gint x, gint y) const;
  void finir_glissement();

  const config::Contexte& contexte_;
  RappelsVue rappels_;
  WebKitWebContext* web_ = nullptr;
  WebKitUserContentManager* contenu_ = nullptr;
  WebKitWebView* vue_ = nullptr;

  // The file drag from outside in progress (the host's own: WebKit never sees it), whether it
  // was released, and where.
  GdkDragContext* glisse_ = nullptr;
  bool lache_ = false;
  std::pair<double, double> point_lache_;
  guint sortie_differee_ = 0;
};

}  // namespace plateforme
