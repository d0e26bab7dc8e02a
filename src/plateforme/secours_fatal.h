// The end of the process by a fatal signal raised inside the program or a library (a GLib
// g_error's SIGTRAP, such as WebKit's process launcher raises when a new web process dies
// before it gave its pid; an abort; a fault): the box gets its dark frames first, as on every
// other way out, then the process ends by that same signal, so its exit status still tells
// what happened.
//
// The handler asks the output thread for its dark frames (the engine's blackout, as a normal
// exit sends) and waits for them a bounded time; when that thread does not answer (it is the
// one that ended, or it is stuck), the handler writes an all-zero frame itself three times,
// 33 ms apart, through what the output keeps ready (sortie/secours.h). It only makes
// async-signal-safe calls (write, sendto, poll, nanosleep, clock_gettime, sigaction, raise).
#pragma once
#include <memory>

#include "sortie/secours.h"

namespace plateforme {

// Installs the handler for SIGTRAP, SIGABRT, SIGSEGV, SIGBUS, SIGFPE and SIGILL. Called once,
// at the process's start, before any other thread runs and before any library installs its
// own: a library's handler installed later (WebKit's engine) then comes first and passes on
// what it does not handle. A handler found already in place (a sanitizer's) gets the signal
// after the dark frames; a signal found ignored is left so.
void installer_secours_fatal();

// The record the handler reads, for the box output to fill; it lives until the process ends.
std::shared_ptr<sortie::Secours> secours_fatal();

}  // namespace plateforme
