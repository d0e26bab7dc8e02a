// One connection to the PulseAudio server (or PipeWire's PulseAudio service), shared by the
// audio output and the sound capture: a threaded mainloop (thread "son-pulse") and a context,
// never autospawning a server. A context that fails (server gone or restarted) is replaced
// every 2 s until one connects; `generation` tells the streams that a new context came, on
// which they must open their streams again.
//
// Everything on the mainloop and the context is done under the mainloop's lock (`Verrou`);
// the callbacks run on the mainloop thread with it held. No wait here is without a limit:
// `attendre` waits for a condition with the lock released, at most a given time.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <pulse/pulseaudio.h>

#include "son/ou_echec.h"

namespace plateforme {

class ConnexionPulse {
 public:
  // Starts the mainloop and connects; waits at most `delai` for the context to be ready.
  // Fails with the facility's description ("Connection refused", "Timeout", …).
  static son::OuEchec<std::shared_ptr<ConnexionPulse>> ouvrir(const std::string& nom_client,
                                                              std::chrono::milliseconds delai);
  ~ConnexionPulse();
  ConnexionPulse(const ConnexionPulse&) = delete;
  ConnexionPulse& operator=(const ConnexionPulse&) = delete;

  class Verrou {
   public:
    explicit Verrou(pa_threaded_mainloop* boucle) : boucle_(boucle) { pa_threaded_mainloop_lock(boucle_); }
    ~Verrou() { pa_threaded_mainloop_unlock(boucle_); }
    Verrou(const Verrou&) = delete;
    Verrou& operator=(const Verrou&) = delete;

   private:
    pa_threaded_mainloop* boucle_;
  };
  // Not from the mainloop thread (its callbacks already hold the lock).
  Verrou verrouiller() const { return Verrou(boucle_); }

  // ---- Under the lock ----
  pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(boucle_); }
  pa_context* contexte() const { return contexte_; }
  bool pret() const;
  unsigned generation() const { return generation_; }
  // The facility's text for the context's last failure.
  std::string derniere_erreur() const;

  // ---- Any thread but the mainloop's ----
  // Waits until `condition` (evaluated under the lock) holds, at most `delai`; the lock is not
  // held in between. Answers the condition's last value.
  bool attendre(std::chrono::milliseconds delai, const std::function<bool()>& condition) const;
  // Wakes the waiters of `attendre` (any thread, callbacks included).
  void reveiller() const;

  // ---- Under the lock ----
  // Has the mainloop thread, which carries the streams' data, make its scheduling request
  // (`temps_reel` with its name, called once on that thread without the lock: a refusal or a
  // slow answer never holds the streams). Later calls do nothing.
  void demander_temps_reel(std::function<void(const char*)> temps_reel);

 private:
  ConnexionPulse();
  void connecter();  // under the lock: a new context, connecting
  static void etat_contexte(pa_context* c, void* moi);
  static void tic(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* moi);
  static void faire_temps_reel(pa_threaded_mainloop* boucle, void* moi);

  pa_threaded_mainloop* boucle_ = nullptr;
  // Under the lock:
  pa_context* contexte_ = nullptr;
  pa_time_event* tic_ = nullptr;
  unsigned generation_ = 0;
  std::chrono::steady_clock::time_point dernier_essai_{};
  std::string nom_client_;
  std::function<void(const char*)> temps_reel_;  // set once, then only read by the mainloop thread

  mutable std::mutex verrou_reveil_;
  mutable std::condition_variable reveil_;
};

}  // namespace plateforme
