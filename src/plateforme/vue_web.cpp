// Building the web view and guarding it: only the program's own pages are ever shown in it,
// whatever the page or a drop asks.
#include "plateforme/vue_web.h"

#include <memory>
#include <utility>

#include "plateforme/schema.h"

namespace plateforme {
namespace {

using Texte = std::unique_ptr<char, decltype(&g_free)>;

std::string sous_dossier(const char* base, const std::string& identifiant) {
  return (std::filesystem::path(base) / identifiant / "vue-web").string();
}

WebKitWebContext* creer_contexte_web(const config::Contexte& contexte) {
  // Not private: the page keeps its storage between runs, beside the program's data.
  const std::string& id = contexte.identite.identifiant;
  WebKitWebsiteDataManager* donnees = webkit_website_data_manager_new(
      "base-data-directory", sous_dossier(g_get_user_data_dir(), id).c_str(),
      "base-cache-directory", sous_dossier(g_get_user_cache_dir(), id).c_str(), nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(donnees);
  g_object_unref(donnees);
  webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  installer_schema(web, contexte);
  return web;
}

WebKitSettings* reglages(const config::ReglagesFenetre& fenetre) {
  WebKitSettings* s = webkit_settings_new();
  webkit_settings_set_enable_javascript(s, fenetre.scripts);
  webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(s, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);
  webkit_settings_set_enable_html5_local_storage(s, TRUE);
  return s;
}

bool automatisation_permise() {
#ifdef ORVANEL_AUTOMATISATION
  return true;
#else
  return false;
#endif
}

}  // namespace

VueWeb::VueWeb(const config::Contexte& contexte, RappelsVue rappels)
    : contexte_(contexte), rappels_(std::move(rappels)) {
  web_ = creer_contexte_web(contexte);
  contenu_ = webkit_user_content_manager_new();
  WebKitSettings* s = reglages(contexte.fenetre);
  vue_ = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_, "user-content-manager", contenu_, "settings", s,
      "is-controlled-by-automation", automatisation_permise() ? TRUE : FALSE, nullptr)));
  g_object_unref(s);

  if (automatisation_permise()) {
    webkit_web_context_set_automation_allowed(web_, TRUE);
    g_signal_connect(web_, "automation-started", G_CALLBACK(automatisation), this);
  }
  g_signal_connect(vue_, "decide-policy", G_CALLBACK(decider), this);
  g_signal_connect(vue_, "load-changed", G_CALLBACK(chargement), this);
  g_signal_connect(vue_, "web-process-terminated", G_CALLBACK(processus_termine), this);
  g_signal_connect(vue_, "drag-drop", G_CALLBACK(depot_lache), this);
  g_signal_connect(vue_, "drag-data-received", G_CALLBACK(donnees_glissees), this);
}

VueWeb::~VueWeb() {
  g_signal_handlers_disconnect_by_data(vue_, this);
  g_signal_handlers_disconnect_by_data(web_, this);
  g_object_unref(vue_);
  g_object_unref(contenu_);
  g_object_unref(web_);
}

std::string VueWeb::adresse() const {
  const char* a = webkit_web_view_get_uri(vue_);
  return a == nullptr ? std::string() : std::string(a);
}

void VueWeb::charger(const std::string& adresse) { webkit_web_view_load_uri(vue_, adresse.c_str()); }

void VueWeb::executer(const std::string& script) {
  webkit_web_view_evaluate_javascript(vue_, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The view only ever shows the program's own pages: a link, a script, a dropped file or a
// form that would lead anywhere else is refused, and no second window is ever opened.
gboolean VueWeb::decider(WebKitWebView*, WebKitPolicyDecision* decision,
                         WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* adresse = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (adresse != nullptr && adresse_locale(adresse))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* reponse = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* adresse = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(reponse));
      // Nothing is ever downloaded.
      if (adresse != nullptr && adresse_locale(adresse) &&
          webkit_response_policy_decision_is_mime_type_supported(reponse))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
}

void VueWeb::chargement(WebKitWebView*, WebKitLoadEvent evenement, gpointer moi) {
  if (evenement == WEBKIT_LOAD_STARTED) static_cast<VueWeb*>(moi)->rappels_.page_neuve();
}

void VueWeb::processus_termine(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer moi) {
  static_cast<VueWeb*>(moi)->rappels_.page_neuve();
}

// A drag asks for its data while it moves over the view (the page's drag events need it) and
// again, or for the first time, when it is released: the paths are kept per drag, and handed
// on once both the release and the paths are there.
void VueWeb::donnees_glissees(GtkWidget*, GdkDragContext* glisse, gint, gint,
                              GtkSelectionData* selection, guint, guint, gpointer moi) {
  auto* v = static_cast<VueWeb*>(moi);
  gchar** adresses = gtk_selection_data_get_uris(selection);
  if (adresses == nullptr) return;
  if (glisse != v->glisse_) {
    v->glisse_ = glisse;
    v->lache_ = false;
  }
  v->chemins_glisses_.clear();
  for (gchar** a = adresses; *a != nullptr; ++a) {
    Texte chemin(g_filename_from_uri(*a, nullptr, nullptr), g_free);
    if (chemin) v->chemins_glisses_.emplace_back(chemin.get());
  }
  g_strfreev(adresses);
  v->chemins_recus_ = true;
  if (v->lache_) v->livrer_depot(glisse);
}

gboolean VueWeb::depot_lache(GtkWidget* widget, GdkDragContext* glisse, gint x, gint y, guint,
                             gpointer moi) {
  auto* v = static_cast<VueWeb*>(moi);
  if (glisse != v->glisse_) {
    v->glisse_ = glisse;
    v->chemins_recus_ = false;
    v->chemins_glisses_.clear();
  }
  const double echelle = gtk_widget_get_scale_factor(widget);
  v->lache_ = true;
  v->lache_x_ = x * echelle;
  v->lache_y_ = y * echelle;
  if (v->chemins_recus_) v->livrer_depot(glisse);
  return FALSE;  // the page gets its own drop event as well
}

void VueWeb::livrer_depot(GdkDragContext*) {
  std::vector<std::filesystem::path> chemins = std::move(chemins_glisses_);
  glisse_ = nullptr;
  chemins_glisses_.clear();
  chemins_recus_ = false;
  lache_ = false;
  if (!chemins.empty()) rappels_.depot(std::move(chemins), lache_x_, lache_y_);
}

// Test builds only: a WebDriver session drives the main view.
void VueWeb::automatisation(WebKitWebContext*, WebKitAutomationSession* session, gpointer moi) {
  auto* v = static_cast<VueWeb*>(moi);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, v->contexte_.identite.produit.c_str());
  webkit_application_info_set_version(info, 0, 14, 5);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(vue_pour_automatisation), v);
  g_signal_connect(v->vue_, "close", G_CALLBACK(fermer_par_automatisation), v);
}

WebKitWebView* VueWeb::vue_pour_automatisation(WebKitAutomationSession*, gpointer moi) {
  return static_cast<VueWeb*>(moi)->vue_;
}

void VueWeb::fermer_par_automatisation(WebKitWebView*, gpointer moi) {
  static_cast<VueWeb*>(moi)->rappels_.fermeture_automatisation();
}

}  // namespace plateforme
