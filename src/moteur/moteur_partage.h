// The live engine behind its one mutex, shared by counted reference between the
// application state and the output thread. Rule: every call on the engine is made through
// an `Acces`, which holds the mutex for as long as it lives; hold it only for the call (or
// the few calls) that must see one state, never while talking to a driver, a file or
// another thread. When a caller also needs the open-act slot, it locks that slot first.
#pragma once
#include <memory>
#include <mutex>
#include <optional>

#include "commun/verrou_pi.h"
#include "moteur/moteur.h"

namespace moteur {

class MoteurPartage {
 public:
  explicit MoteurPartage(Moteur moteur) : moteur_(std::move(moteur)) {}
  MoteurPartage(const MoteurPartage&) = delete;
  MoteurPartage& operator=(const MoteurPartage&) = delete;

  // The engine, locked until this object is dropped.
  class Acces {
   public:
    explicit Acces(MoteurPartage& p) : verrou_(p.verrou_), moteur_(p.moteur_) {}
    Moteur& operator*() const { return moteur_; }
    Moteur* operator->() const { return &moteur_; }

   private:
    friend class MoteurPartage;
    Acces(std::unique_lock<commun::VerrouPI> verrou, Moteur& moteur) : verrou_(std::move(verrou)), moteur_(moteur) {}
    std::unique_lock<commun::VerrouPI> verrou_;
    Moteur& moteur_;
  };

  Acces verrouiller() { return Acces(*this); }

  // The engine locked, when no one holds it at this instant; none otherwise (an emergency
  // must not wait for a holder that may never let go).
  std::optional<Acces> essayer_verrouiller() {
    std::unique_lock<commun::VerrouPI> verrou(verrou_, std::try_to_lock);
    if (!verrou.owns_lock()) return std::nullopt;
    return Acces(std::move(verrou), moteur_);
  }

  // The output thread's cycle: the frame of the engine's present moment, under the lock.
  Trame calculer_trame_maintenant() {
    Acces m = verrouiller();
    return m->calculer_trame(m->maintenant());
  }

 private:
  commun::VerrouPI verrou_;  // guards moteur_; the output thread waits for it: priority inheritance
  Moteur moteur_;
};

using MoteurPartagePtr = std::shared_ptr<MoteurPartage>;

}  // namespace moteur
