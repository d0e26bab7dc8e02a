// The end of the process that a library imposes with _exit, skipping the program's exit path:
// GDK does so, with status 1, when its connection to the display breaks (on X from its I/O
// error handler, on Wayland from its event source): the X server or the compositor ended (a
// logout, a shutdown, a crash), a remote display was cut.
//
// The program defines _exit itself, and the dynamic linker binds every library's call to it in
// place of the C library's. In the program's own process it first puts the lamps out (the dark
// frames a fatal signal's handler sends: the output thread's, or zeros when that thread does
// not answer in time), then runs what the host armed (what no page saved written, the
// listening stopped) for at most `attente_fin_imposee`, once; then the process ends with the
// status asked. A child between fork and exec, or the thread that is already running these
// steps, ends at once.
#pragma once

#include <chrono>

namespace plateforme {

// What the host does before an imposed end: nothing that needs the toolkit (its display may be
// gone) or the page. Called on the thread that called _exit, or on a thread of its own.
class AvantFinImposee {
 public:
  virtual void avant_fin_imposee() = 0;

 protected:
  ~AvantFinImposee() = default;
};

// The bound on what the host armed: a step that hangs never keeps the process alive.
inline constexpr std::chrono::seconds attente_fin_imposee{5};

// Arms `hote` (nullptr disarms). Disarming waits for an imposed end under way on another
// thread, which ends the process. Any thread.
void armer_fin_imposee(AvantFinImposee* hote);

}  // namespace plateforme
