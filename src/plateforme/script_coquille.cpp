// The text of the shell script interface (see script_coquille.h), and the scripts that hand
// events to it.
//   coquille.invoke(nom, args)        → Promise of the JSON answer, rejected with the failure text
//   coquille.listen(evenement, fn)    → Promise of a function that removes fn; fn gets {event, payload}
//   coquille.fenetre.setFullscreen(on), .isFullscreen(), .isMinimized() → Promises
//   coquille.fenetre.onResized(fn)    → listen to the window's resizes
//   coquille.fenetre.onDragDrop(fn)   → listen to file drags over the window (no paths)
#include "plateforme/script_coquille.h"

#include <nlohmann/json.hpp>

namespace plateforme {

// Supplies the JavaScript for both directions between page and host. The first script gives the
// page its window.coquille object, whose calls leave as JSON text through a WebKit message handler
// and come back as promises. script_evenement() builds the short script that passes an event to
// recevoir(), which calls the handlers registered by listen(). The first script has to run in the
// page before event scripts can reach a handler.
std::string_view script_coquille() {
  // The script stops early if window.coquille exists, so running it twice keeps the handlers
  // already registered. Each registration gets its own `entree` object: a function registered
  // twice is called twice, and each removal takes away one of them. recevoir() walks a copy of the
  // set, so a handler may remove itself during the call, and parses the payload anew for each
  // handler, so that none sees another's changes.
  return R"JS((() => {
  "use strict";
  if (window.coquille) return;
  const canal = window.webkit && window.webkit.messageHandlers &&
                window.webkit.messageHandlers.coquille;
  if (!canal) return;

  const texteEchec = (e) => (e instanceof Error ? e.message : String(e));

  // One call of the host: a command of the program, or a shell operation "plugin:…".
  function appeler(nom, args) {
    let message;
    try {
      // The arguments travel as JSON text, handed to the command exactly as written here.
      const texte = JSON.stringify(args === undefined ? {} : args);
      message = JSON.stringify({ nom: String(nom), args: texte === undefined ? "null" : texte });
    } catch (e) {
      return Promise.reject(texteEchec(e));
    }
    return canal.postMessage(message).then(
      (reponse) => JSON.parse(reponse),
      (e) => { throw texteEchec(e); });
  }

  const gestionnaires = new Map();

  // The handler is in place at once, not when the host has answered: the page's process may run
  // an event's script before it runs the answers to the page's earlier calls, and an event told
  // meanwhile reaches the handler all the same. A subscription the host refuses removes it.
  function listen(evenement, gestionnaire) {
    const nom = String(evenement);
    if (typeof gestionnaire !== "function")
      return Promise.reject("listen: the handler is not a function");
    if (!gestionnaires.has(nom)) gestionnaires.set(nom, new Set());
    const entree = { gestionnaire };
    gestionnaires.get(nom).add(entree);
    const retirer = () => { gestionnaires.get(nom).delete(entree); };
    return appeler("plugin:event|listen", { event: nom }).then(() => retirer, (e) => {
      retirer();
      throw e;
    });
  }

  // Called by the host with the event's name and its payload as JSON text.
  function recevoir(nom, texte) {
    const liste = gestionnaires.get(nom);
    if (!liste) return;
    for (const { gestionnaire } of Array.from(liste)) {
      try {
        gestionnaire({ event: nom, payload: JSON.parse(texte) });
      } catch (e) {
        console.error(e);
      }
    }
  }

  const fenetre = Object.freeze({
    setFullscreen: (on) => appeler("plugin:window|set_fullscreen", { value: Boolean(on) }),
    isFullscreen: () => appeler("plugin:window|is_fullscreen", {}),
    isMinimized: () => appeler("plugin:window|is_minimized", {}),
    onResized: (gestionnaire) => listen("coquille://redimension", gestionnaire),
    onDragDrop: (gestionnaire) => listen("coquille://glisser", gestionnaire),
  });

  Object.defineProperty(window, "__coquille", {
    value: Object.freeze({ recevoir }), enumerable: false, writable: false, configurable: false,
  });
  Object.defineProperty(window, "coquille", {
    value: Object.freeze({ invoke: appeler, listen, fenetre }),
    enumerable: true, writable: false, configurable: false,
  });
})();
)JS";
}

// Returns a complete JavaScript statement, or nothing when `charge` is not valid JSON or the
// event's name cannot be written as a JSON string.
std::optional<std::string> script_evenement(std::string_view evenement, const std::string& charge) {
  // Refused here because the page parses the text inside the loop over its handlers, where an
  // error would only reach the console and no handler would be called.
  if (!nlohmann::json::accept(charge)) return std::nullopt;
  try {
    const auto litteral = [](std::string_view t) {
      // The last argument escapes non-ASCII characters, and JSON quoting escapes quotes,
      // backslashes and control characters, so the text cannot end the literal early. The payload
      // {"a":1} becomes "{\"a\":1}", a string that recevoir() parses back.
      return nlohmann::json(std::string(t)).dump(-1, ' ', true);
    };
    // The receiving object is tested before its method is called, so the event is skipped without
    // an error where that object evaluates to undefined.
    std::string s(fonction_reception);
    s.append(" && ").append(fonction_reception).append(".recevoir(").append(litteral(evenement));
    s.append(", ").append(litteral(charge)).append(");");
    return s;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // text that is not UTF-8
  }
}

}  // namespace plateforme
