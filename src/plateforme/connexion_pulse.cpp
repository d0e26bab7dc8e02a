// The PulseAudio connection: threaded mainloop, context, reconnection every 2 s.
#include "plateforme/connexion_pulse.h"

#include <sys/time.h>

namespace plateforme {
namespace {

// Keeps one PulseAudio context alive on a threaded mainloop. ouvrir starts the loop, makes the
// first attempt and arms a timer, then waits until the context is ready or has failed. From then
// on the timer's tic, on the mainloop thread, calls connecter whenever the context is dead. State
// changes wake attendre, which evaluates its condition again under the mainloop lock.
constexpr auto periode_tic = std::chrono::milliseconds(500);
constexpr auto intervalle_reconnexion = std::chrono::seconds(2);

// The time event takes an absolute wall-clock time, not a delay.
struct timeval dans(std::chrono::microseconds d) {
  struct timeval tv;
  pa_gettimeofday(&tv);
  pa_timeval_add(&tv, static_cast<pa_usec_t>(d.count()));
  return tv;
}

}  // namespace

ConnexionPulse::ConnexionPulse() = default;

son::OuEchec<std::shared_ptr<ConnexionPulse>> ConnexionPulse::ouvrir(const std::string& nom_client,
                                                                     std::chrono::milliseconds delai) {
  // The constructor is private, out of reach of make_shared. From here on, each early return
  // leaves the cleanup to the destructor.
  std::shared_ptr<ConnexionPulse> c(new ConnexionPulse());
  c->nom_client_ = nom_client;
  c->boucle_ = pa_threaded_mainloop_new();
  if (c->boucle_ == nullptr) return son::Echec{pa_strerror(PA_ERR_INTERNAL)};
  pa_threaded_mainloop_set_name(c->boucle_, "son-pulse");
  if (pa_threaded_mainloop_start(c->boucle_) < 0) return son::Echec{pa_strerror(PA_ERR_INTERNAL)};
  {
    auto v = c->verrouiller();
    c->connecter();
    const struct timeval tv = dans(periode_tic);
    c->tic_ = c->api()->time_new(c->api(), &tv, &ConnexionPulse::tic, c.get());
  }
  bool fini = false;
  const bool pret = c->attendre(delai, [&] {
    const pa_context_state_t e = c->contexte_ ? pa_context_get_state(c->contexte_) : PA_CONTEXT_FAILED;
    // A failed context also ends the wait, so a refused connection is reported at once rather than
    // after the whole delai; fini then tells failure from readiness.
    fini = !PA_CONTEXT_IS_GOOD(e);
    return e == PA_CONTEXT_READY || fini;
  }) && !fini;
  if (!pret) {
    std::string texte;
    {
      auto v = c->verrouiller();
      texte = fini ? c->derniere_erreur() : pa_strerror(PA_ERR_TIMEOUT);
    }
    return son::Echec{texte};
  }
  return c;
}

void ConnexionPulse::demander_temps_reel(std::function<void(const char*)> temps_reel) {
  // temps_reel_ is never cleared: being set marks the request as made, and the mainloop thread
  // reads it later without the lock.
  if (temps_reel_ || !temps_reel) return;
  temps_reel_ = std::move(temps_reel);
  pa_threaded_mainloop_once_unlocked(boucle_, &ConnexionPulse::faire_temps_reel, this);
}

void ConnexionPulse::faire_temps_reel(pa_threaded_mainloop*, void* moi) {
  static_cast<ConnexionPulse*>(moi)->temps_reel_("son-pulse");
}

ConnexionPulse::~ConnexionPulse() {
  if (boucle_ == nullptr) return;
  {
    auto v = verrouiller();
    if (tic_ != nullptr) api()->time_free(tic_);
    tic_ = nullptr;
    if (contexte_ != nullptr) {
      // Detached first, as disconnecting changes the state and would call back into an object
      // being destroyed.
      pa_context_set_state_callback(contexte_, nullptr, nullptr);
      pa_context_disconnect(contexte_);
      pa_context_unref(contexte_);
      contexte_ = nullptr;
    }
  }
  // Stopping joins the mainloop thread, which may need the lock to finish, so the lock must be
  // released by now.
  pa_threaded_mainloop_stop(boucle_);
  pa_threaded_mainloop_free(boucle_);
}

bool ConnexionPulse::pret() const {
  return contexte_ != nullptr && pa_context_get_state(contexte_) == PA_CONTEXT_READY;
}

std::string ConnexionPulse::derniere_erreur() const {
  return pa_strerror(contexte_ != nullptr ? pa_context_errno(contexte_) : PA_ERR_CONNECTIONTERMINATED);
}

void ConnexionPulse::connecter() {
  if (contexte_ != nullptr) {
    pa_context_set_state_callback(contexte_, nullptr, nullptr);
    pa_context_disconnect(contexte_);
    pa_context_unref(contexte_);
  }
  dernier_essai_ = std::chrono::steady_clock::now();
  // Counts attempts, not successes: it moves on even if the new context never connects.
  ++generation_;
  contexte_ = pa_context_new(api(), nom_client_.c_str());
  // tic takes a null context for a dead one and tries again once the interval has passed.
  if (contexte_ == nullptr) return;
  pa_context_set_state_callback(contexte_, &ConnexionPulse::etat_contexte, this);
  // Failure shows as the context's FAILED state; no server is ever started for us.
  pa_context_connect(contexte_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
}

void ConnexionPulse::etat_contexte(pa_context*, void* moi) { static_cast<ConnexionPulse*>(moi)->reveiller(); }

void ConnexionPulse::tic(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* moi) {
  auto* c = static_cast<ConnexionPulse*>(moi);
  const bool mort = c->contexte_ == nullptr || !PA_CONTEXT_IS_GOOD(pa_context_get_state(c->contexte_));
  // Measured from the last attempt, so a context that fails after a long life is replaced at the
  // next tick, and one refused at once about 2 s after its attempt.
  if (mort && std::chrono::steady_clock::now() - c->dernier_essai_ >= intervalle_reconnexion) c->connecter();
  const struct timeval tv = dans(periode_tic);
  // A time event fires once; without this restart, reconnection would stop.
  api->time_restart(e, &tv);
}

bool ConnexionPulse::attendre(std::chrono::milliseconds delai, const std::function<bool()>& condition) const {
  const auto fin = std::chrono::steady_clock::now() + delai;
  for (;;) {
    {
      auto v = verrouiller();
      // Checked before the deadline, so the condition is evaluated at least once even with a zero
      // delai, and once more after the last sleep.
      if (condition()) return true;
    }
    const auto maintenant = std::chrono::steady_clock::now();
    if (maintenant >= fin) return false;
    std::unique_lock v(verrou_reveil_);
    // reveiller notifies without taking verrou_reveil_, so a wake-up falling between the check and
    // this wait is lost; the 20 ms cap bounds the delay that causes.
    reveil_.wait_for(v, std::min<std::chrono::steady_clock::duration>(fin - maintenant, std::chrono::milliseconds(20)));
  }
}

void ConnexionPulse::reveiller() const { reveil_.notify_all(); }

}  // namespace plateforme
