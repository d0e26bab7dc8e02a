// The inheritance of a started program.
#include "commun/heritage.h"

#include <fcntl.h>

#include <csignal>

namespace commun {

Heritage::Heritage(OptionsHeritage options) {
  posix_spawn_file_actions_init(&actions_);
  if (options.descripteur_3 >= 0) posix_spawn_file_actions_adddup2(&actions_, options.descripteur_3, 3);
  // Actions run in the order added: given 7, the child copies it to 3, then closes 4 and up, 7
  // included.
  posix_spawn_file_actions_addclosefrom_np(&actions_, options.descripteur_3 >= 0 ? 4 : 3);
  if (options.entree_nulle) posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_init(&attributs_);
  sigset_t masque, defaut;
  sigemptyset(&masque);
  sigemptyset(&defaut);
  // An ignored signal stays ignored across exec, so its default must be requested.
  sigaddset(&defaut, SIGPIPE);
  posix_spawnattr_setsigmask(&attributs_, &masque);
  posix_spawnattr_setsigdefault(&attributs_, &defaut);
  // Without these flags the spawn would disregard both sets.
  short drapeaux = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.session) drapeaux |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributs_, drapeaux);
}

// Pointers from `actions()` and `attributs()` end here, so spawn before this.
Heritage::~Heritage() {
  posix_spawnattr_destroy(&attributs_);
  posix_spawn_file_actions_destroy(&actions_);
}

}  // namespace commun
