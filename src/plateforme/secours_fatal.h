// The end of the process by a signal: a fatal one raised inside the program or a library (a
// GLib g_error's SIGTRAP, such as WebKit's process launcher raises when a new web process dies
// before it gave its pid; an abort; a fault), or any other whose default action ends the
// process (a refused system call, a CPU or file size limit, a timer, a signal sent from
// outside): the box gets its dark frames first, as on every other way out, then the process
// ends by that same signal, so its exit status still tells what happened.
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

// Installs the handler. Called once, at the process's start, before any other thread runs and
// before any library installs its own:
// - SIGTRAP, SIGABRT, SIGSEGV, SIGBUS, SIGFPE and SIGILL always end the process: a handler found
//   already in place (a sanitizer's) gets the signal after the dark frames; a library's handler
//   installed later (WebKit's engine) comes first and passes on what it does not handle.
// - SIGQUIT, SIGSYS, SIGXCPU, SIGXFSZ, SIGALRM, SIGUSR2, SIGPWR, SIGVTALRM, SIGPROF, SIGIO,
//   SIGSTKFLT, SIGRTMIN to SIGRTMAX, and SIGTERM, SIGINT, SIGHUP (the event loop ends the
//   program normally on these while it runs: see `reprendre_signaux_de_fin`) are handled only
//   where they still have their default action: one that a library handles is its own, and a
//   library that installs its handler later replaces this one.
// - SIGUSR1 is left alone: WebKit's JavaScript engine suspends its threads with it, and its
//   handler is in place from the web context's creation, before any box is open.
// - SIGPIPE is ignored (a write to a closed pipe or socket fails with EPIPE instead), as GIO and
//   libpulse make it once they start; the programs started get it back at its default.
// A signal found ignored is left so.
void installer_secours_fatal();

// Puts the handler back on SIGTERM, SIGINT and SIGHUP where they have their default action
// again: GLib's handlers, which end the event loop on them while it runs, leave them so when
// they are removed, and the lamps are still lit until the exit event has stopped the output.
// One found ignored at installation is ignored again.
void reprendre_signaux_de_fin();

// The same dark frames for an end that no signal announces (a library's _exit: see
// fin_imposee.h), before it: once for the process, whichever of the two comes first; a later
// one finds them sent. Any thread, outside a signal handler.
void eteindre_avant_la_fin();

// The record the handler reads, for the box output to fill; it lives until the process ends.
std::shared_ptr<sortie::Secours> secours_fatal();

}  // namespace plateforme
