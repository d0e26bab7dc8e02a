// What a program started by this one inherits (posix_spawn): the standard streams only (no
// other descriptor of this program, such as a box's port or a socket), an empty signal mask
// and SIGPIPE's default action; on request, one descriptor given as number 3, standard input
// on /dev/null and a session of its own (a helper that outlives this program).
#pragma once
#include <spawn.h>

namespace commun {

struct OptionsHeritage {
  int descripteur_3 = -1;     // a descriptor handed over as number 3; -1: none
  bool entree_nulle = false;  // standard input on /dev/null
  bool session = false;       // a new session (setsid)
};

class Heritage {
 public:
  explicit Heritage(OptionsHeritage options = {});
  ~Heritage();
  Heritage(const Heritage&) = delete;
  Heritage& operator=(const Heritage&) = delete;
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributs() const { return &attributs_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributs_;
};

}  // namespace commun
