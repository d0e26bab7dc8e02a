// Channels between threads. `canal<T>()`: unbounded, several senders, one receiver, with a
// blocking or timed receive; sending never locks nor waits (a lock-free queue and a
// semaphore), so a sound device's callback may send. `reponse_unique<T>()`: one answer
// awaited with a deadline; an answering end dropped unanswered closes it.
#pragma once

#include <atomic>
#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <utility>

namespace commun {

// What a receive or a wait gives: a value, the deadline passed, or the other end gone.
enum class Reception : std::uint8_t { recu, delai, ferme };

namespace detail {

// Vyukov's multi-producer single-consumer queue: a push is one exchange and one store.
template <class T>
struct EtatCanal {
  struct Noeud {
    std::atomic<Noeud*> suivant{nullptr};
    std::optional<T> valeur;
  };
  std::atomic<Noeud*> tete;  // last pushed (producers)
  Noeud* queue;              // the consumer's sentinel node, never a message (consumer only)
  std::counting_semaphore<> signaux{0};  // one per pushed value, one more when closed
  std::atomic<std::uint64_t> emetteurs{0};
  std::atomic<bool> ferme{false};          // every sender gone
  std::atomic<bool> recepteur_parti{false};

  EtatCanal() : tete(new Noeud), queue(tete.load()) {}
  ~EtatCanal() {
    for (Noeud* n = queue; n != nullptr;) {
      Noeud* s = n->suivant.load(std::memory_order_relaxed);
      delete n;
      n = s;
    }
  }
  // The value is built in its node from what was given (a message of a variant is never moved
  // as a whole variant on its way in).
  template <class U>
  void pousser(U&& valeur) {
    Noeud* n = new Noeud;
    n->valeur.emplace(std::forward<U>(valeur));
    Noeud* avant = tete.exchange(n, std::memory_order_acq_rel);
    avant->suivant.store(n, std::memory_order_release);
    signaux.release();
  }
  // The oldest value; none while the queue is empty or a push is half done.
  std::optional<T> prendre() {
    Noeud* suivant = queue->suivant.load(std::memory_order_acquire);
    if (suivant == nullptr) return std::nullopt;
    std::optional<T> v = std::move(suivant->valeur);
    suivant->valeur.reset();
    delete queue;
    queue = suivant;
    return v;
  }
  // After a signal was taken: the value it announced, or the closing.
  Reception finir(T& sortie) {
    for (;;) {
      if (auto v = prendre()) {
        sortie = std::move(*v);
        return Reception::recu;
      }
      if (ferme.load(std::memory_order_acquire) && tete.load(std::memory_order_acquire) == queue) {
        signaux.release();  // every later receive sees the closing too
        return Reception::ferme;
      }
      std::this_thread::yield();  // a push whose link is not written yet
    }
  }
};

}  // namespace detail

template <class T>
class Emetteur {
 public:
  Emetteur() = default;
  explicit Emetteur(std::shared_ptr<detail::EtatCanal<T>> e) : etat_(std::move(e)) { etat_->emetteurs.fetch_add(1); }
  Emetteur(const Emetteur& a) : etat_(a.etat_) {
    if (etat_) etat_->emetteurs.fetch_add(1);
  }
  Emetteur(Emetteur&& a) noexcept : etat_(std::move(a.etat_)) {}
  Emetteur& operator=(Emetteur a) noexcept {
    std::swap(etat_, a.etat_);
    return *this;
  }
  ~Emetteur() {
    if (etat_ && etat_->emetteurs.fetch_sub(1) == 1) {
      etat_->ferme.store(true, std::memory_order_release);
      etat_->signaux.release();
    }
  }
  // Queues the value; false (the value dropped) when the receiving end is gone. Never waits.
  // Any thread.
  bool envoyer(T valeur) const { return envoyer<T>(std::move(valeur)); }
  // The same for anything a value is built from (one alternative of a variant): the value is
  // built in the queue.
  template <class U>
    requires std::constructible_from<T, U&&>
  bool envoyer(U&& valeur) const {
    if (!etat_ || etat_->recepteur_parti.load(std::memory_order_acquire)) return false;
    etat_->pousser(std::forward<U>(valeur));
    return true;
  }

 private:
  std::shared_ptr<detail::EtatCanal<T>> etat_;
};

template <class T>
class Recepteur {
 public:
  Recepteur() = default;
  explicit Recepteur(std::shared_ptr<detail::EtatCanal<T>> e) : etat_(std::move(e)) {}
  Recepteur(Recepteur&&) noexcept = default;
  Recepteur& operator=(Recepteur&&) noexcept = default;
  ~Recepteur() {
    if (etat_) etat_->recepteur_parti.store(true, std::memory_order_release);
  }
  // Waits for the next value without limit. The owning thread only.
  Reception recevoir(T& sortie) {
    etat_->signaux.acquire();
    return etat_->finir(sortie);
  }
  // Waits at most until the deadline. The owning thread only.
  Reception recevoir_avant(T& sortie, std::chrono::steady_clock::time_point limite) {
    if (!etat_->signaux.try_acquire_until(limite)) return Reception::delai;
    return etat_->finir(sortie);
  }

 private:
  std::shared_ptr<detail::EtatCanal<T>> etat_;
};

template <class T>
std::pair<Emetteur<T>, Recepteur<T>> canal() {
  auto e = std::make_shared<detail::EtatCanal<T>>();
  return {Emetteur<T>(e), Recepteur<T>(e)};
}

namespace detail {
template <class T>
struct EtatReponse {
  std::mutex verrou;
  std::condition_variable cv;
  std::optional<T> valeur;  // under verrou
  bool ferme = false;       // under verrou: answered, or the answering end dropped
};
}  // namespace detail

// The answering end of a one-answer channel: answers once; dropped unanswered, it closes.
template <class T>
class EnvoiReponse {
 public:
  EnvoiReponse() = default;
  explicit EnvoiReponse(std::shared_ptr<detail::EtatReponse<T>> e) : etat_(std::move(e)) {}
  EnvoiReponse(EnvoiReponse&&) noexcept = default;
  EnvoiReponse& operator=(EnvoiReponse&& a) noexcept {
    fermer();
    etat_ = std::move(a.etat_);
    return *this;
  }
  ~EnvoiReponse() { fermer(); }
  // Gives the answer (the awaiting side may be gone: then it is dropped). Once.
  void repondre(T valeur) {
    if (!etat_) return;
    {
      std::lock_guard v(etat_->verrou);
      etat_->valeur.emplace(std::move(valeur));
      etat_->ferme = true;
    }
    etat_->cv.notify_all();
    etat_.reset();
  }

 private:
  void fermer() {
    if (!etat_) return;
    {
      std::lock_guard v(etat_->verrou);
      etat_->ferme = true;
    }
    etat_->cv.notify_all();
    etat_.reset();
  }
  std::shared_ptr<detail::EtatReponse<T>> etat_;
};

// The awaiting end of a one-answer channel.
template <class T>
class AttenteReponse {
 public:
  AttenteReponse() = default;
  explicit AttenteReponse(std::shared_ptr<detail::EtatReponse<T>> e) : etat_(std::move(e)) {}
  // Waits until the answer, the closing or the deadline (steady clock).
  Reception attendre_jusqu_a(T& sortie, std::chrono::steady_clock::time_point limite) {
    std::unique_lock v(etat_->verrou);
    if (!etat_->cv.wait_until(v, limite, [&] { return etat_->ferme; })) return Reception::delai;
    if (!etat_->valeur) return Reception::ferme;
    sortie = std::move(*etat_->valeur);
    etat_->valeur.reset();
    return Reception::recu;
  }

 private:
  std::shared_ptr<detail::EtatReponse<T>> etat_;
};

template <class T>
std::pair<EnvoiReponse<T>, AttenteReponse<T>> reponse_unique() {
  auto e = std::make_shared<detail::EtatReponse<T>>();
  return {EnvoiReponse<T>(e), AttenteReponse<T>(e)};
}

}  // namespace commun
