// Starting the relaunch helper.
#include "maj/relance.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>

extern char** environ;

namespace maj {

const char* const kScriptRelance = R"SH(racine=$1 nouvelle=$2 ancienne=$3 attendu=$4
# The program ends: its end of the pipe closes, then its process goes.
while read -r _ <&3; do :; done
exec 3<&-
for ((n = 0; n < 200; n++)); do
  kill -0 "$attendu" 2>/dev/null || break
  sleep 0.05
done
"$racine/courante/bin/orvanel" </dev/null &
enfant=$!
for ((n = 0; n < 100; n++)); do
  kill -0 "$enfant" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$enfant" 2>/dev/null && exit 0
wait "$enfant" && exit 0
echo "mise à jour : la version $nouvelle ne démarre pas, retour à la version $ancienne" >&2
lien="$racine/.courante-retour-$$"
ln -sfn -- "$ancienne" "$lien" && mv -Tf -- "$lien" "$racine/courante" || exit 1
rm -rf -- "${racine:?}/$nouvelle"
exec "$racine/courante/bin/orvanel" </dev/null
)SH";

namespace {

// The helper's inheritance: the pipe as descriptor 3, /dev/null as input, its outputs, and
// nothing else (no box port, no socket of this program); SIGPIPE's default action.
class HeritageRelance {
 public:
  explicit HeritageRelance(int lecture) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_adddup2(&actions_, lecture, 3);
    posix_spawn_file_actions_addclosefrom_np(&actions_, 4);
    posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_init(&attributs_);
    sigset_t masque, defaut;
    sigemptyset(&masque);
    sigaddset(&defaut, SIGPIPE);
    posix_spawnattr_setsigmask(&attributs_, &masque);
    posix_spawnattr_setsigdefault(&attributs_, &defaut);
    posix_spawnattr_setflags(&attributs_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  }
  ~HeritageRelance() {
    posix_spawnattr_destroy(&attributs_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  HeritageRelance(const HeritageRelance&) = delete;
  HeritageRelance& operator=(const HeritageRelance&) = delete;
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributs() const { return &attributs_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributs_;
};

}  // namespace

Relance lancer_relance(const MiseEnPlace& m, pid_t attendu) {
  int tube[2];
  if (pipe2(tube, O_CLOEXEC) != 0) return {-1, std::system_category().message(errno)};
  std::string programme = "/bin/bash", nom = "orvanel-relance", option = "-c", script = kScriptRelance;
  std::string racine = m.racine.string(), nouvelle = m.nouvelle, ancienne = m.ancienne;
  std::string pid = std::to_string(attendu);
  char* argv[] = {programme.data(), option.data(), script.data(), nom.data(), racine.data(),
                  nouvelle.data(), ancienne.data(), pid.data(), nullptr};
  pid_t aide = 0;
  int erreur;
  {
    const HeritageRelance heritage(tube[0]);
    erreur = posix_spawn(&aide, programme.c_str(), heritage.actions(), heritage.attributs(), argv, environ);
  }
  close(tube[0]);
  if (erreur != 0) {
    close(tube[1]);
    return {-1, std::system_category().message(erreur)};
  }
  return {tube[1], std::nullopt};
}

}  // namespace maj
