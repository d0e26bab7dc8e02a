// The Linux host: runs the program's one window around the core, from the first window to the
// end of the process.
#pragma once

#include <memory>

#include "appli/coeur.h"
#include "config/contexte.h"

namespace plateforme {

// Runs the program: the single-instance guard (a second launch brings the first window
// forward and ends with 0), the window "main" with the screen, the core's setup routine, the
// bridge, and the one exit path (`Hote::quitter`, SIGTERM, SIGINT, SIGHUP, the desktop
// session's end, and the window's close when the page cannot put its question: none listens, or
// it does not take the request within 2 s): the page sends what it had not yet sent (at most
// 2 s, none after a request it did not take), the event loop ends, `Coeur::traiter_fin` runs
// once, the core is destroyed, and the exit code is returned. When GDK ends the process itself
// (its display gone), the lamps go out and `Coeur::traiter_fin` runs first (fin_imposee.h). The
// arguments are handed to the single-instance guard and otherwise ignored.
int lancer(int argc, char** argv, const config::Contexte& contexte, std::unique_ptr<appli::Coeur> coeur);

}  // namespace plateforme
