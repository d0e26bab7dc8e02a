// Building the web view and guarding it: only the program's own pages are ever shown in it,
// whatever the page or a drop asks.
#include "plateforme/vue_web.h"

#include <array>
#include <charconv>
#include <memory>
#include <string_view>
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
#ifdef ORVANEL_AUTOMATISATION
  // Test builds only: a computer that cannot show 3-D, to prove the 3-D view's fallback.
  const char* sans_3d = g_getenv("ORVANEL_ESSAI_SANS_WEBGL");
  if (sans_3d != nullptr && std::string_view(sans_3d) == "1") webkit_settings_set_enable_webgl(s, FALSE);
#endif
  return s;
}

// "0.14.5" → 0, 14, 5; a missing or unreadable number counts as 0.
std::array<guint64, 3> numeros_version(std::string_view version) {
  std::array<guint64, 3> n{};
  for (guint64& x : n) {
    const auto [fin, erreur] = std::from_chars(version.data(), version.data() + version.size(), x);
    if (erreur != std::errc()) x = 0;
    version.remove_prefix(static_cast<std::size_t>(fin - version.data()));
    if (!version.empty() && version.front() == '.') version.remove_prefix(1);
  }
  return n;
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
    // Once for every session: a driver may join the program again after its session ended.
    g_signal_connect(vue_, "close", G_CALLBACK(fermer_par_automatisation), this);
  }
  g_signal_connect(vue_, "decide-policy", G_CALLBACK(decider), this);
  g_signal_connect(vue_, "load-changed", G_CALLBACK(chargement), this);
  g_signal_connect(vue_, "web-process-terminated", G_CALLBACK(processus_termine), this);
  g_signal_connect(vue_, "drag-motion", G_CALLBACK(glisse_survol), this);
  g_signal_connect(vue_, "drag-leave", G_CALLBACK(glisse_sortie), this);
  g_signal_connect(vue_, "drag-drop", G_CALLBACK(glisse_lache), this);
  g_signal_connect(vue_, "drag-data-received", G_CALLBACK(glisse_donnees), this);
}

VueWeb::~VueWeb() {
  if (sortie_differee_ != 0) g_source_remove(sortie_differee_);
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

namespace {

// A call of the page awaited at most a while: the answer and the bound each hold it, and the
// first of them to come calls `fini`.
struct AppelBorne {
  std::function<void(FinAppel)> fini;
  GCancellable* annulation = g_cancellable_new();
  guint borne = 0;  // the bound's source, 0 once it has fired or gone
  ~AppelBorne() { g_object_unref(annulation); }
  void finir(FinAppel fin) {
    if (!fini) return;
    std::function<void(FinAppel)> f = std::move(fini);
    fini = nullptr;
    f(fin);
  }
};
using AppelPartage = std::shared_ptr<AppelBorne>;

void sur_reponse_page(GObject* vue, GAsyncResult* resultat, gpointer donnees) {
  std::unique_ptr<AppelPartage> appel(static_cast<AppelPartage*>(donnees));
  GError* erreur = nullptr;
  JSCValue* valeur = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(vue), resultat, &erreur);
  if (valeur != nullptr) g_object_unref(valeur);
  const FinAppel fin = erreur == nullptr ? FinAppel::reponse : FinAppel::echec;
  if (erreur != nullptr) g_error_free(erreur);
  if ((*appel)->borne != 0) g_source_remove(std::exchange((*appel)->borne, 0));
  (*appel)->finir(fin);
}

gboolean sur_borne_page(gpointer donnees) {
  AppelBorne& appel = **static_cast<AppelPartage*>(donnees);
  appel.borne = 0;
  g_cancellable_cancel(appel.annulation);
  appel.finir(FinAppel::delai);
  return G_SOURCE_REMOVE;
}

}  // namespace

void VueWeb::appeler_au_plus(std::string_view corps, std::chrono::milliseconds delai,
                             std::function<void(FinAppel)> fini) {
  auto appel = std::make_shared<AppelBorne>();
  appel->fini = std::move(fini);
  appel->borne = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delai.count()), sur_borne_page,
                                    new AppelPartage(appel), [](gpointer p) { delete static_cast<AppelPartage*>(p); });
  webkit_web_view_call_async_javascript_function(vue_, corps.data(), static_cast<gssize>(corps.size()), nullptr,
                                                 nullptr, nullptr, appel->annulation, sur_reponse_page,
                                                 new AppelPartage(appel));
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
      if (adresse != nullptr && est_page_du_programme(adresse))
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
      if (adresse != nullptr && est_page_du_programme(adresse) &&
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

// The old document runs on until the new one replaces it (a poll, a subscription): the page is
// new again once the new document is committed.
void VueWeb::chargement(WebKitWebView*, WebKitLoadEvent evenement, gpointer moi) {
  if (evenement == WEBKIT_LOAD_STARTED || evenement == WEBKIT_LOAD_COMMITTED)
    static_cast<VueWeb*>(moi)->rappels_.page_neuve();
}

void VueWeb::processus_termine(WebKitWebView*, WebKitWebProcessTerminationReason raison, gpointer moi) {
  auto* v = static_cast<VueWeb*>(moi);
  v->rappels_.page_neuve();
  if (raison != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) v->rappels_.processus_perdu();
}

// Files dragged from outside the program are the host's own business: WebKit never handles
// them (so the page gets no path, no file and no navigation), the page hears of the drag as
// events, and the drop goes to the core. Drags that start inside the page stay WebKit's.
namespace {

GdkAtom liste_adresses() { return gdk_atom_intern_static_string("text/uri-list"); }

bool fichiers_du_dehors(GdkDragContext* glisse) {
  if (gtk_drag_get_source_widget(glisse) != nullptr) return false;
  for (GList* c = gdk_drag_context_list_targets(glisse); c != nullptr; c = c->next)
    if (GDK_POINTER_TO_ATOM(c->data) == liste_adresses()) return true;
  return false;
}

}  // namespace

std::pair<double, double> VueWeb::physique(gint x, gint y) const {
  const double echelle = gtk_widget_get_scale_factor(GTK_WIDGET(vue_));
  return {x * echelle, y * echelle};
}

gboolean VueWeb::glisse_survol(GtkWidget*, GdkDragContext* glisse, gint x, gint y, guint temps,
                               gpointer moi) {
  auto* v = static_cast<VueWeb*>(moi);
  if (!fichiers_du_dehors(glisse)) return FALSE;
  gdk_drag_status(glisse, GDK_ACTION_COPY, temps);
  const bool nouveau = glisse != v->glisse_;
  v->glisse_ = glisse;
  v->lache_ = false;
  v->rappels_.glissement(nouveau ? Glissement::entree : Glissement::survol, v->physique(x, y));
  return TRUE;
}

// GTK leaves the target just before a drop as well: the page hears "leave" only when no drop
// follows.
void VueWeb::glisse_sortie(GtkWidget* widget, GdkDragContext* glisse, guint, gpointer moi) {
  auto* v = static_cast<VueWeb*>(moi);
  if (glisse != v->glisse_) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  if (v->sortie_differee_ != 0) return;
  v->sortie_differee_ = g_idle_add(
      [](gpointer moi) -> gboolean {
        auto* v = static_cast<VueWeb*>(moi);
        v->sortie_differee_ = 0;
        if (v->glisse_ != nullptr && !v->lache_) {
          v->finir_glissement();
          v->rappels_.glissement(Glissement::sortie, std::nullopt);
        }
        return G_SOURCE_REMOVE;
      },
      v);
}

gboolean VueWeb::glisse_lache(GtkWidget* widget, GdkDragContext* glisse, gint x, gint y,
                              guint temps, gpointer moi) {
  auto* v = static_cast<VueWeb*>(moi);
  if (glisse != v->glisse_) return FALSE;
  v->lache_ = true;
  v->point_lache_ = v->physique(x, y);
  gtk_drag_get_data(widget, glisse, liste_adresses(), temps);
  return TRUE;
}

void VueWeb::glisse_donnees(GtkWidget* widget, GdkDragContext* glisse, gint, gint,
                            GtkSelectionData* selection, guint, guint temps, gpointer moi) {
  auto* v = static_cast<VueWeb*>(moi);
  if (glisse != v->glisse_ || !v->lache_) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::filesystem::path> chemins;
  if (gchar** adresses = gtk_selection_data_get_uris(selection)) {
    for (gchar** a = adresses; *a != nullptr; ++a) {
      Texte chemin(g_filename_from_uri(*a, nullptr, nullptr), g_free);
      if (chemin) chemins.emplace_back(chemin.get());
    }
    g_strfreev(adresses);
  }
  gtk_drag_finish(glisse, !chemins.empty(), FALSE, temps);
  const auto [x, y] = v->point_lache_;
  v->finir_glissement();
  v->rappels_.glissement(Glissement::depot, std::make_pair(x, y));
  if (!chemins.empty()) v->rappels_.depot(std::move(chemins), x, y);
}

void VueWeb::finir_glissement() {
  glisse_ = nullptr;
  lache_ = false;
}

// Test builds only: a WebDriver session drives the main view.
void VueWeb::automatisation(WebKitWebContext*, WebKitAutomationSession* session, gpointer moi) {
  auto* v = static_cast<VueWeb*>(moi);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, v->contexte_.identite.produit.c_str());
  const auto [majeure, mineure, correctif] = numeros_version(v->contexte_.identite.version);
  webkit_application_info_set_version(info, majeure, mineure, correctif);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(vue_pour_automatisation), v);
}

WebKitWebView* VueWeb::vue_pour_automatisation(WebKitAutomationSession*, gpointer moi) {
  return static_cast<VueWeb*>(moi)->vue_;
}

void VueWeb::fermer_par_automatisation(WebKitWebView*, gpointer moi) {
  static_cast<VueWeb*>(moi)->rappels_.fermeture_automatisation();
}

}  // namespace plateforme
