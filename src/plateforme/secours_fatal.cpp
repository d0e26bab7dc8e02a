// The handler of the signals that end the process: dark frames first (from the output thread,
// or its own), then the end by the same signal.
#include "plateforme/secours_fatal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>

namespace plateforme {
namespace {

using Etat = sortie::Secours::Etat;

// Raised by a fault or an abort: the process ends whoever else handles them.
constexpr std::array<int, 6> signaux_fatals = {SIGTRAP, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Ends that come from outside or from a limit, handled while nobody else does; with them, the
// real-time signals SIGRTMIN to SIGRTMAX (not constants). SIGUSR1 is WebKit's (see the header).
constexpr std::array<int, 11> signaux_de_fin = {SIGQUIT, SIGSYS,    SIGXCPU, SIGXFSZ, SIGALRM,  SIGUSR2,
                                                SIGPWR,  SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT};
// The event loop's own while it runs.
constexpr std::array<int, 3> signaux_de_la_boucle = {SIGTERM, SIGINT, SIGHUP};

// How long the handler waits for the output thread: to take the request (it reads it before
// each cycle, every 33 ms), then to send its three frames 33 ms apart.
constexpr long attente_prise_ns = 150'000'000;
constexpr long attente_envoi_ns = 600'000'000;
// How long a second thread that meets a fatal signal waits for the first one's dark frames
// before it ends the process.
constexpr long attente_autre_fil_ns = 1'500'000'000;
constexpr long periode_ns = 33'000'000;
// A serial write that cannot go on (a box that stopped reading) is given up after this.
constexpr int attente_ecriture_ms = 100;

// A signal's handler can reach nothing but globals: these are kept for it alone (with the
// program's _exit, fin_imposee.cpp, the only places the program holds mutable globals). The
// record lives until the process ends, so the handler never meets one that is gone.
sortie::Secours secours_processus;
// The thread whose handler darkens the box (0: none yet), and whether it has done so.
std::atomic<int> fil_en_secours{0};
std::atomic<bool> secours_fini{false};
// The actions found at installation, by signal number; written once, before any other thread
// runs.
std::array<struct sigaction, NSIG> actions_avant{};
// Whether the handler was installed: only then is it put back on the event loop's signals.
bool secours_installe = false;
// The main thread's alternate stack, so that a stack overflow there still reaches the handler.
alignas(16) std::array<std::byte, 64 * 1024> pile_secours;

long maintenant_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1'000'000'000L + t.tv_nsec;
}

void dormir_ns(long duree) {
  timespec t{duree / 1'000'000'000L, duree % 1'000'000'000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// Polls the handshake every 2 ms while it stays `tant_que`, at most `duree`; answers the state.
Etat attendre_tant_que(const sortie::Secours& secours, Etat tant_que, long duree) {
  const long fin = maintenant_ns() + duree;
  Etat e = secours.etat();
  while (e == tant_que && maintenant_ns() < fin) {
    dormir_ns(2'000'000);
    e = secours.etat();
  }
  return e;
}

void ecrire_serie(int fd, std::span<const std::uint8_t> octets) {
  const long fin = maintenant_ns() + attente_ecriture_ms * 1'000'000L;
  std::size_t fait = 0;
  while (fait < octets.size()) {
    const ssize_t n = write(fd, octets.data() + fait, octets.size() - fait);
    if (n > 0) {
      fait += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) return;
    const long reste_ms = (fin - maintenant_ns()) / 1'000'000L;
    if (reste_ms <= 0) return;
    pollfd p{fd, POLLOUT, 0};
    (void)poll(&p, 1, static_cast<int>(reste_ms));
  }
}

void envoyer_datagramme(int fd, std::span<const std::uint8_t> octets, const sortie::Ipv4& adresse,
                        std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(adresse.valeur());
  while (sendto(fd, octets.data(), octets.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa),
                sizeof sa) < 0 &&
         errno == EINTR) {
  }
}

// The all-zero frame three times, 33 ms apart, as every stop sends its dark frame.
void envoyer_le_noir(const sortie::IssueSecours& issue) {
  std::uint8_t sequence = issue.sequence.load(std::memory_order_relaxed);
  sortie::TamponSecours tampon;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) dormir_ns(periode_ns);
    const auto octets = sortie::trame_de_secours(issue, sequence, tampon);
    if (issue.voie == sortie::VoieSecours::serie)
      ecrire_serie(issue.fd, octets);
    else
      envoyer_datagramme(issue.fd, octets, issue.adresse, issue.port);
  }
}

// Asks the output thread and waits for it; true when it did not answer and the handler must
// send the frames itself.
bool sans_reponse_du_fil(sortie::Secours& secours) {
  Etat e = secours.demander();
  if (e == Etat::demande) {
    e = attendre_tant_que(secours, Etat::demande, attente_prise_ns);
    if (e == Etat::demande) {
      if (secours.reprendre(false)) return true;
      e = secours.etat();
    }
  }
  if (e == Etat::par_le_fil) e = attendre_tant_que(secours, Etat::par_le_fil, attente_envoi_ns);
  // Taken and not finished in time: the thread is stuck (on a lock its ended holder keeps).
  return e != Etat::fait && secours.reprendre(true);
}

void eteindre_en_urgence(sortie::Secours& secours, int moi) {
  secours.marquer_gestionnaire();
  if (secours.issue() == nullptr) return;  // no box open: nothing is lit
  const bool a_faire = secours.fil() == moi ? secours.reprendre(true) : sans_reponse_du_fil(secours);
  if (!a_faire) return;
  if (const sortie::IssueSecours* issue = secours.issue()) envoyer_le_noir(*issue);
}

bool est_une_fonction(const struct sigaction& action) {
  if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// The handler found at installation gets the signal (a sanitizer reports it there); then, or
// without one, the default action ends the process by that signal.
void finir_par_le_signal(int signal, siginfo_t* info, void* contexte) {
  const struct sigaction& avant = actions_avant[static_cast<std::size_t>(signal)];
  if (est_une_fonction(avant)) {
    (void)sigaction(signal, &avant, nullptr);
    if (avant.sa_flags & SA_SIGINFO)
      avant.sa_sigaction(signal, info, contexte);
    else
      avant.sa_handler(signal);
  }
  struct sigaction defaut{};
  defaut.sa_handler = SIG_DFL;
  sigemptyset(&defaut.sa_mask);
  (void)sigaction(signal, &defaut, nullptr);
  sigset_t seul;
  sigemptyset(&seul);
  sigaddset(&seul, signal);
  (void)pthread_sigmask(SIG_UNBLOCK, &seul, nullptr);
  (void)raise(signal);
}

// The first thread to get here darkens the box; another one waits for it; the same one,
// faulting inside this handler, goes on at once.
void eteindre_une_fois() {
  const int moi = static_cast<int>(gettid());
  int personne = 0;
  if (fil_en_secours.compare_exchange_strong(personne, moi)) {
    eteindre_en_urgence(secours_processus, moi);
    secours_fini.store(true);
  } else if (personne != moi) {
    const long fin = maintenant_ns() + attente_autre_fil_ns;
    while (!secours_fini.load() && maintenant_ns() < fin) dormir_ns(2'000'000);
  }
}

// The box dark first, then the end by the signal.
void sur_signal_fatal(int signal, siginfo_t* info, void* contexte) {
  const int erreur = errno;
  eteindre_une_fois();
  errno = erreur;
  finir_par_le_signal(signal, info, contexte);
}

void poser_pile_secours() {
  stack_t actuelle{};
  if (sigaltstack(nullptr, &actuelle) != 0 || !(actuelle.ss_flags & SS_DISABLE)) return;  // one is there
  stack_t pile{};
  pile.ss_sp = pile_secours.data();
  pile.ss_size = pile_secours.size();
  (void)sigaltstack(&pile, nullptr);
}

template <class F>
void pour_chaque_signal_de_fin(F f) {
  for (int s : signaux_de_fin) f(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
  for (int s : signaux_de_la_boucle) f(s);
}

bool est_ignore(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

bool est_par_defaut(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}

// The handler, with every signal it handles waiting while it runs in a thread: a fault inside
// it then ends the process by the default action.
struct sigaction action_de_secours() {
  struct sigaction action{};
  action.sa_sigaction = sur_signal_fatal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int s : signaux_fatals) sigaddset(&action.sa_mask, s);
  pour_chaque_signal_de_fin([&](int s) { sigaddset(&action.sa_mask, s); });
  return action;
}

void ignorer_sigpipe() {
  struct sigaction avant{};
  if (sigaction(SIGPIPE, nullptr, &avant) != 0 || !est_par_defaut(avant)) return;
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  (void)sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

void installer_secours_fatal() {
  poser_pile_secours();
  const struct sigaction action = action_de_secours();
  for (int s : signaux_fatals) {
    struct sigaction& avant = actions_avant[static_cast<std::size_t>(s)];
    if (sigaction(s, nullptr, &avant) != 0 || est_ignore(avant)) continue;
    (void)sigaction(s, &action, nullptr);
  }
  pour_chaque_signal_de_fin([&](int s) {
    struct sigaction& avant = actions_avant[static_cast<std::size_t>(s)];
    if (sigaction(s, nullptr, &avant) != 0 || !est_par_defaut(avant)) return;
    (void)sigaction(s, &action, nullptr);
  });
  ignorer_sigpipe();
  secours_installe = true;
}

void reprendre_signaux_de_fin() {
  if (!secours_installe) return;
  const struct sigaction action = action_de_secours();
  for (int s : signaux_de_la_boucle) {
    struct sigaction maintenant{};
    if (sigaction(s, nullptr, &maintenant) != 0 || !est_par_defaut(maintenant)) continue;
    const struct sigaction& avant = actions_avant[static_cast<std::size_t>(s)];
    // Found ignored at installation (a launcher's choice): ignored again.
    if (est_ignore(avant))
      (void)sigaction(s, &avant, nullptr);
    else if (est_par_defaut(avant))
      (void)sigaction(s, &action, nullptr);
  }
}

void eteindre_avant_la_fin() { eteindre_une_fois(); }

std::shared_ptr<sortie::Secours> secours_fatal() {
  // Shared without an owner: the record is never freed.
  return std::shared_ptr<sortie::Secours>(std::shared_ptr<void>(), &secours_processus);
}

}  // namespace plateforme
