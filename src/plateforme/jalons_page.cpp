// The page's milestones: the page stamps each one with its wall-clock time (its time origin
// plus its own clock), which is turned into CLOCK_MONOTONIC on arrival.
#include "plateforme/jalons_page.h"

#include <time.h>

#include <charconv>
#include <cmath>
#include <string>

#include "commun/jalons.h"

namespace plateforme {
namespace {

// When milestones are asked for, installs a script that posts a name and a time at document start
// and again once the DOM is parsed, and a handler that parses each message and records it. A
// message that is not a string, or lacks a space or a number after it, is dropped silently. The
// channel name is also written out inside the script, so both must change together.
constexpr const char* canal_jalons = "jalon";

constexpr const char* script_jalons = R"(
(() => {
  const noter = (nom) => window.webkit.messageHandlers.jalon.postMessage(
    nom + " " + (performance.timeOrigin + performance.now()));
  noter("page-debut");
  document.addEventListener("DOMContentLoaded", () => noter("page-document"));
})();
)";

std::int64_t ns(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// "<name> <milliseconds since 1970>" → the milestone on CLOCK_MONOTONIC.
void recevoir(WebKitUserContentManager*, WebKitJavascriptResult* resultat, gpointer) {
  JSCValue* message = webkit_javascript_result_get_js_value(resultat);
  if (!jsc_value_is_string(message)) return;
  char* texte = jsc_value_to_string(message);
  const std::string ligne(texte);
  g_free(texte);
  const std::size_t espace = ligne.find(' ');
  if (espace == std::string::npos) return;
  double ms_mur = 0;
  if (std::from_chars(ligne.data() + espace + 1, ligne.data() + ligne.size(), ms_mur).ec != std::errc()) return;
  timespec mur{}, monotone{};
  clock_gettime(CLOCK_REALTIME, &mur);
  clock_gettime(CLOCK_MONOTONIC, &monotone);
  // How far the stamp lies from now, negative for the past: one taken 5 ms before arrival gives
  // about -5,000,000 ns, so the milestone is recorded at the monotonic now less 5 ms.
  const auto ecart = static_cast<std::int64_t>(std::llround(ms_mur * 1e6)) - ns(mur);
  commun::noter_jalon(std::string_view(ligne).substr(0, espace), ns(monotone) + ecart);
}

}  // namespace

void installer_jalons_page(WebKitUserContentManager* contenu) {
  if (!commun::jalons_demandes()) return;
  // Connected before the channel is registered, so that no message can arrive without a receiver.
  g_signal_connect(contenu, (std::string("script-message-received::") + canal_jalons).c_str(), G_CALLBACK(recevoir),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(contenu, canal_jalons);
  WebKitUserScript* script = webkit_user_script_new(script_jalons, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contenu, script);
  webkit_user_script_unref(script);
}

}  // namespace plateforme
