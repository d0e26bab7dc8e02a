// Starting the relaunch helper.
#include "maj/relance.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "commun/heritage.h"
#include "commun/message_systeme.h"

// Starts a detached bash helper that takes over once this program has ended. The installation's
// folder names and the pid to wait for travel as arguments, and a pipe tells the helper when this
// program is gone: the kernel closes the writing end even after a crash. lancer_relance keeps that
// end open and hands it to its caller, so closing it early would release the helper from its first
// wait.
extern char** environ;

namespace maj {

// After the pipe ends, the script polls the pid up to 200 times at 0.05 s, about 10 seconds.
// Descriptor 3 is closed before the new version starts, so that the program does not inherit it.
// For the way back, "mv -T" renames the new link over `courante` itself; without -T it would move
// it into the folder `courante` points to. "$?" in the elif still holds the status of
// en_marche_dans, so only a definite 1 leads to the removal.
const char* const kScriptRelance = R"SH(racine=$1 nouvelle=$2 ancienne=$3 attendu=$4
# Whether a running program's executable (/proc/<pid>/exe, " (deleted)" left out) lies inside
# the folder $1: status 0 when one does, 1 when none does (or the folder is not there), 2 when
# the check cannot be made (no process readable, not even this one's own reader; a command that
# fails to start; a folder whose path cannot be resolved). The program's
# programme_en_marche_dans, in bash, with the unknown told apart. Only pipes carry the links'
# text: nothing here needs /dev/fd, which a process substitution would.
en_marche_dans() {
  local dossier verdict
  if ! dossier=$(realpath -e -- "$1" 2>/dev/null); then
    [ -e "$1" ] && return 2
    return 1
  fi
  verdict=$(readlink -z -- /proc/[0-9]*/exe 2>/dev/null | {
    lus=0
    while IFS= read -r -d '' exe; do
      [[ ${exe% (deleted)} == "$dossier"/* ]] && { echo en_marche; exit; }
      lus=1
    done
    ((lus)) && echo libre
  })
  case $verdict in
    en_marche) return 0 ;;
    libre) return 1 ;;
    *) return 2 ;;
  esac
}
# The program ends: its end of the pipe closes, then its process goes.
while read -r _ <&3; do :; done
exec 3<&-
for ((n = 0; n < 200; n++)); do
  kill -0 "$attendu" 2>/dev/null || break
  sleep 0.05
done
# The new version has started once it has shown its window (it then creates the witness),
# or when a program is seen running from its folder: the user started it meanwhile, and this
# start handed over to it (the desktop's single instance). One that ends otherwise, whatever its
# exit code, did not start; so too when the check cannot be made (no /proc): nothing shows that
# it started.
temoin="$racine/.fenetre-$$"
rm -f -- "$temoin"
FELTANES_TEMOIN_FENETRE=$temoin "$racine/courante/bin/orvanel" </dev/null &
enfant=$!
while [ ! -e "$temoin" ] && kill -0 "$enfant" 2>/dev/null; do sleep 0.1; done
if [ -e "$temoin" ] || en_marche_dans "$racine/$nouvelle"; then
  rm -f -- "$temoin"
  exit 0
fi
echo "mise à jour : la version $nouvelle ne démarre pas, retour à la version $ancienne" >&2
lien="$racine/.courante-retour-$$"
ln -sfn -- "$ancienne" "$lien" && mv -Tf -- "$lien" "$racine/courante" || exit 1
# Removed only when no program is seen running from it: never from under a program started
# from it in the meantime, nor when that cannot be told.
if en_marche_dans "$racine/$nouvelle"; then :; elif [ $? -eq 1 ]; then rm -rf -- "${racine:?}/$nouvelle"; fi
exec "$racine/courante/bin/orvanel" </dev/null
)SH";

Relance lancer_relance(const MiseEnPlace& m, pid_t attendu) {
  int tube[2];
  // Close-on-exec keeps the writing end out of the helper: if the helper held a copy, its read
  // would never reach the end of the pipe.
  if (pipe2(tube, O_CLOEXEC) != 0) return {-1, commun::message_systeme(errno)};
  std::string programme = "/bin/bash", nom = "orvanel-relance", option = "-c", script = kScriptRelance;
  std::string racine = m.racine.string(), nouvelle = m.nouvelle, ancienne = m.ancienne;
  std::string pid = std::to_string(attendu);
  // With "bash -c", the word after the script becomes $0, so `nom` must stand before `racine` for
  // the folder to be $1. The pointers refer to the local strings above, which must stay alive and
  // unchanged until the spawn.
  char* argv[] = {programme.data(), option.data(), script.data(), nom.data(), racine.data(),
                  nouvelle.data(), ancienne.data(), pid.data(), nullptr};
  pid_t aide = 0;
  int erreur;
  {
    // The pipe as descriptor 3, /dev/null as input, the outputs, nothing else of this
    // program; a session of its own, so that it outlives this program.
    const commun::Heritage heritage({.descripteur_3 = tube[0], .entree_nulle = true, .session = true});
    // posix_spawn returns the error number itself, so `erreur` is used for the message below, not
    // errno.
    erreur = posix_spawn(&aide, programme.c_str(), heritage.actions(), heritage.attributs(), argv, environ);
  }
  // This program only needs the writing end; the helper has its own copy of the reading end.
  close(tube[0]);
  if (erreur != 0) {
    close(tube[1]);
    return {-1, commun::message_systeme(erreur)};
  }
  return {tube[1], std::nullopt};
}

}  // namespace maj
