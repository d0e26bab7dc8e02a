// The relaunch after an update: a detached helper that waits for this process to end, then
// starts <racine>/courante/bin/orvanel with `kVariableTemoin` naming a witness file, which the
// program creates once its window is shown. If that program ends before (whatever its exit
// code) while no running program is seen using the new version's folder (a start by the user
// in the meantime, to which it handed over; without a readable /proc none is seen), the helper
// points `courante` back at the previous version, removes the new one (unless a program started
// from it meanwhile, or whether one did cannot be told) and starts the previous one. The two
// programs never run at the same time.
#pragma once
#include <optional>
#include <string>
#include <sys/types.h>

#include "maj/disposition.h"

namespace maj {

// The environment variable through which the relaunch helper names the witness file.
inline constexpr const char* kVariableTemoin = "FELTANES_TEMOIN_FENETRE";

// The helper's script (bash), given its arguments as positional parameters, never inside its
// text: $1 racine, $2 new version, $3 previous version, $4 the pid of the program it waits
// for. It also waits for its descriptor 3 (a pipe whose writing end the program holds) to
// reach its end.
extern const char* const kScriptRelance;

// Starts the helper in a session of its own, its standard input on /dev/null, its outputs
// inherited, no other descriptor but the pipe. Answers the writing end of the pipe (close
// on exec), which must stay open until this process ends, or the system's text when the
// helper cannot start.
struct Relance {
  int ecriture = -1;
  std::optional<std::string> erreur;
};
Relance lancer_relance(const MiseEnPlace& m, pid_t attendu);

}  // namespace maj
