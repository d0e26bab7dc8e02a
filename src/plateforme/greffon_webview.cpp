// The "webview" plug-in: the page's web view, its place in the window and its inspector.
#include <webkit2/webkit2.h>

#include "plateforme/coquille.h"
#include "plateforme/fenetre.h"
#include "plateforme/mesures_gtk.h"
#include "plateforme/vue_web.h"

namespace plateforme {
namespace {

using nlohmann::json;

GtkWidget* vue_de(Coquille& c, const ArgumentsOperation& a) {
  verifier_etiquette(c, a, "label", "webview not found");
  return c.vue.widget();
}

// The view's place in its window (below the page's menu bar, if any), in physical pixels.
json position_vue(Coquille& c, GtkWidget* vue) {
  int x = 0;
  int y = 0;
  gtk_widget_translate_coordinates(vue, GTK_WIDGET(c.fenetre.gtk()), 0, 0, &x, &y);
  const int e = gtk_widget_get_scale_factor(vue);
  return position_json(x * e, y * e);
}

json taille_vue(GtkWidget* vue) {
  const int e = gtk_widget_get_scale_factor(vue);
  return taille_json(gtk_widget_get_allocated_width(vue) * e, gtk_widget_get_allocated_height(vue) * e);
}

// The inspector opens and closes only where the view's developer tools are on (never in the
// program as it ships: then nothing happens).
void basculer_inspecteur(GtkWidget* widget) {
  WebKitWebView* vue = WEBKIT_WEB_VIEW(widget);
  if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(vue))) return;
  WebKitWebInspector* i = webkit_web_view_get_inspector(vue);
  if (webkit_web_inspector_get_web_view(i) != nullptr)
    webkit_web_inspector_close(i);
  else
    webkit_web_inspector_show(i);
}

}  // namespace

void greffon_webview(TableOperations& t) {
  t["plugin:webview|get_all_webviews"] = [](Coquille& c, const ArgumentsOperation&) {
    const std::string& e = c.contexte.fenetre.etiquette;
    return json::array({{{"windowLabel", e}, {"label", e}}});
  };
  t["plugin:webview|webview_position"] = [](Coquille& c, const ArgumentsOperation& a) {
    return position_vue(c, vue_de(c, a));
  };
  t["plugin:webview|webview_size"] = [](Coquille& c, const ArgumentsOperation& a) { return taille_vue(vue_de(c, a)); };
  t["plugin:webview|internal_toggle_devtools"] = [](Coquille& c, const ArgumentsOperation& a) {
    basculer_inspecteur(vue_de(c, a));
    return json(nullptr);
  };
}

}  // namespace plateforme
