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

// The internal event that carries file drags from outside over the window:
// {"type": "enter" | "over" | "leave" | "drop", "position": {"x", "y"}} (physical pixels; no
// position for "leave"). The page never gets the paths: the drop itself goes to the core.
inline constexpr std::string_view evenement_glissement = "coquille://glisser";

// The page's global that receives events: window.__coquille.recevoir(name, payload JSON text).
inline constexpr std::string_view fonction_reception = "window.__coquille";

std::string_view script_coquille();

// The body of the function the host runs in the page before the program ends: it calls the
// screen's `viderEcritures()`, whose promise settles once every change the screen had not yet
// sent is answered; a page without it (still loading, or not the screen) answers at once.
inline constexpr std::string_view corps_vider_page =
    "return typeof viderEcritures === 'function' ? viderEcritures() : null;";

// The script that hands one event to the page: `window.__coquille.recevoir(name, text)`, both
// given as JSON string literals. Nothing when the payload is not JSON text or a text is not
// UTF-8.
std::optional<std::string> script_evenement(std::string_view evenement, const std::string& charge_json);

}  // namespace plateforme
