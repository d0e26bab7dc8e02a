// A value behind its own lock. A lock left by an exception while it was held is broken: the
// value may be half changed, so every later attempt to take it fails with `VerrouCasse`.
#pragma once

#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <variant>

namespace commun {

// Thrown when a lock is taken that an earlier failure left broken. Nothing repairs it: the
// command that meets it ends with a hard failure.
class VerrouCasse : public std::runtime_error {
 public:
  VerrouCasse() : std::runtime_error("un verrou est resté cassé par une panne précédente") {}
};

// `Mutex`: std::mutex, or commun::VerrouPI for a value that a real-time thread shares with
// ordinary ones (its holder then runs at the waiter's priority).
template <class T, class Mutex = std::mutex>
class Protege {
 public:
  template <class... A>
  explicit Protege(A&&... valeur) : valeur_(std::forward<A>(valeur)...) {}
  Protege(const Protege&) = delete;
  Protege& operator=(const Protege&) = delete;

  // Access to the value while the lock is held. An exception that leaves the guard's scope
  // breaks the lock: catch inside the scope what is a normal outcome.
  class Garde {
   public:
    T& operator*() const { return protege_->valeur_; }
    T* operator->() const { return &protege_->valeur_; }
    // The held lock itself, for waiting on a condition variable paired with it.
    std::unique_lock<Mutex>& verrou() { return verrou_; }

    Garde(Garde&&) = default;
    Garde& operator=(Garde&&) = delete;
    ~Garde() {
      if (protege_ != nullptr && verrou_.owns_lock() && std::uncaught_exceptions() > exceptions_)
        protege_->casse_ = true;
    }

   private:
    friend class Protege;
    explicit Garde(Protege& p)
        : protege_(&p), verrou_(p.mutex_), exceptions_(std::uncaught_exceptions()) {
      if (p.casse_) throw VerrouCasse();
    }
    Protege* protege_;
    std::unique_lock<Mutex> verrou_;
    int exceptions_;
  };

  // Takes the lock; throws `VerrouCasse` when it was broken. Any thread.
  Garde verrouiller() { return Garde(*this); }

 private:
  Mutex mutex_;
  bool casse_ = false;  // under mutex_
  T valeur_;            // under mutex_
};

// A lock that guards no value, only the right to do something (an edit of files).
using VerrouSeul = Protege<std::monostate>;

}  // namespace commun
