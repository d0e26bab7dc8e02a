// The program's own _exit: the lamps out and the host's last steps before a library's end.
#include "plateforme/fin_imposee.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <variant>

#include "commun/canal.h"
#include "commun/jalons.h"
#include "plateforme/secours_fatal.h"

namespace plateforme {
namespace {

// _exit can reach nothing but globals: what the host armed, under its lock, and the thread
// running the steps. The program's process id is read once, before main: a forked child keeps
// its parent's value and so tells itself apart.
const pid_t processus_du_programme = static_cast<pid_t>(::syscall(SYS_getpid));
std::mutex verrou_armement;
AvantFinImposee* hote_arme = nullptr;  // under verrou_armement
std::atomic<pid_t> fil_de_la_fin{0};

// The host's steps on a thread of their own, awaited at most `attente_fin_imposee`: the thread's
// end drops its answering end, which ends the wait.
void executer_au_plus(AvantFinImposee& hote) {
  auto [fin, attente] = commun::reponse_unique<std::monostate>();
  auto etapes = [&hote, fin = std::move(fin)]() mutable {
    try {
      hote.avant_fin_imposee();
    } catch (...) {
      // the process ends all the same
    }
  };
  try {
    std::thread(std::move(etapes)).detach();
  } catch (const std::system_error&) {
    etapes();  // no thread to spare: the steps run here, unbounded
    return;
  }
  std::monostate rien;
  attente.attendre_jusqu_a(rien, std::chrono::steady_clock::now() + attente_fin_imposee);
}

// Everything the end needs before the process goes, once, on the first thread that gets here.
void preceder_la_fin(int statut) {
  if (static_cast<pid_t>(::syscall(SYS_getpid)) != processus_du_programme) return;
  const pid_t moi = ::gettid();
  pid_t personne = 0;
  if (!fil_de_la_fin.compare_exchange_strong(personne, moi)) {
    if (personne == moi) return;  // called again from within the steps
    for (;;) ::pause();           // the first thread ends the process
  }
  std::fprintf(stderr, "the process is ended from a library (status %d): the lamps go out first\n", statut);
  commun::noter_jalon("fin-imposee");
  eteindre_avant_la_fin();
  std::lock_guard verrou(verrou_armement);
  if (hote_arme != nullptr) executer_au_plus(*hote_arme);
}

}  // namespace

void armer_fin_imposee(AvantFinImposee* hote) {
  std::lock_guard verrou(verrou_armement);
  hote_arme = hote;
}

}  // namespace plateforme

// Bound by the dynamic linker in place of the C library's for the whole process (the
// executable's symbols come first): GDK's call on a lost display comes here.
extern "C" [[noreturn]] void _exit(int statut) {
  plateforme::preceder_la_fin(statut);
  for (;;) ::syscall(SYS_exit_group, statut);
}
