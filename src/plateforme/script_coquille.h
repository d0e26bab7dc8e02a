// The shell script interface placed into the page before the screen's scripts run: the global
// `window.coquille` through which the screen calls commands, listens to events and reaches its
// window. Every call goes through the one message handler `nom_canal` with its reply.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plateforme {

// The script message handler's name (window.webkit.messageHandlers.coquille).
inline constexpr std::string_view nom_canal = "coquille";

// The internal event that carries the window's resizes ({width, height}, physical pixels).
inline constexpr std::string_view evenement_redimension = "coquille://redimension";

// The page's global that receives events: window.__coquille.recevoir(name, payload JSON text).
inline constexpr std::string_view fonction_reception = "window.__coquille";

std::string_view script_coquille();

// The script that hands one event to the page: `window.__coquille.recevoir(name, text)`, both
// given as JSON string literals. Nothing when the payload is not JSON text or a text is not
// UTF-8.
std::optional<std::string> script_evenement(std::string_view evenement, const std::string& charge_json);

}  // namespace plateforme
