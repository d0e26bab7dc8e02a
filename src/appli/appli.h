// The shared application state: everything of the running program that more than one
// command, thread or service needs. Built once by the setup routine, registered in the state
// table, never replaced; each changing member has its own lock or is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "commun/protege.h"

namespace appli {

// What the setup routine hands to `Appli` when it assembles it: the results of its steps.
// A subsystem whose step makes something `Appli` keeps adds its field here and fills it in
// its step (preparation.cpp).
struct DepartAppli {
  std::filesystem::path dossier_appli;  // the data folder (step 1)
};

// Lock order, outermost first; a thread holding several takes them in this order only:
//   1. verrou_fichiers
//   2. the document, or the evening in play (never both)
//   3. the act in play
//   4. the engine, or the rehearsal (never both)
// Leaves (taken under any of the above, and nothing is taken while one is held):
//   ambiance_courante, the lamp-type library reference, the pending music drop, the evening
//   preparation queue, the listening status, the box output's own locks.
// Any step may be skipped. A lock left broken by a failure is never repaired (`VerrouCasse`).
struct Appli {
  explicit Appli(DepartAppli depart);
  Appli(const Appli&) = delete;
  Appli& operator=(const Appli&) = delete;

  // ---- Fixed at start: read by any thread without a lock ----
  const std::filesystem::path dossier_appli;

  // ---- Atomic: any thread ----
  // Goes up by one whenever an act or an evening is created, changed, prepared or put in
  // the trash, and when an evening starts playing or is let go; wraps after 2^32 - 1.
  // Readers only compare it for change.
  std::atomic<std::uint32_t> compteur_revision{0};

  // ---- Each under its own lock: any thread, in the order above ----
  // Guards nothing but the right to edit act and evening files: two edits never interleave.
  commun::VerrouSeul verrou_fichiers;
  // The current ambiance id (leaf lock); set by applying a scene, never saved.
  commun::Protege<std::optional<std::string>> ambiance_courante;

  // Later subsystems add their members here, in the group that says who may touch them:
  // the engine (shared with the output thread), the box output handle, the document, the
  // lamp-type library reference, the audio output link, the act in play, the listening
  // channel and status, the pending music drop, the rehearsal, the evening in play and its
  // condition variable, the evening preparation queue and its condition variable.
};

// Counts one more change of the acts or evenings the phones list. Any thread.
void monter_revision(Appli& appli);

}  // namespace appli
