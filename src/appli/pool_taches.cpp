// A growing pool of detached worker threads sharing one queue.
#include "appli/pool_taches.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace appli {

struct PoolTaches::Etat {
  std::size_t maximum;
  std::chrono::milliseconds repos;
  std::mutex verrou;
  std::condition_variable travail;  // a task was queued, or the pool stops
  std::condition_variable fin;      // a thread ended
  std::deque<std::function<void()>> file;  // under verrou
  std::size_t vivants = 0;                 // under verrou
  std::size_t libres = 0;                  // under verrou: threads waiting for a task
  bool arret = false;                      // under verrou
};

namespace {

void executer_sans_fuite(std::function<void()>& tache) {
  try {
    tache();
  } catch (...) {
  }
  tache = nullptr;
}

// Body of a worker thread: runs queued tasks until the pool stops or it stayed idle too long.
void travailler(std::shared_ptr<PoolTaches::Etat> e) {
  std::unique_lock verrou(e->verrou);
  for (;;) {
    if (e->file.empty() && !e->arret) {
      ++e->libres;
      e->travail.wait_for(verrou, e->repos, [&] { return !e->file.empty() || e->arret; });
      --e->libres;
    }
    if (e->file.empty() || e->arret) break;
    auto tache = std::move(e->file.front());
    e->file.pop_front();
    verrou.unlock();
    executer_sans_fuite(tache);
    verrou.lock();
  }
  --e->vivants;
  e->fin.notify_all();
}
}  // namespace

PoolTaches::PoolTaches(std::size_t maximum, std::chrono::milliseconds repos)
    : etat_(std::make_shared<Etat>()) {
  etat_->maximum = maximum == 0 ? 1 : maximum;
  etat_->repos = repos;
}

PoolTaches::~PoolTaches() {
  std::deque<std::function<void()>> abandonnees;
  std::unique_lock verrou(etat_->verrou);
  etat_->arret = true;
  abandonnees.swap(etat_->file);
  etat_->travail.notify_all();
  verrou.unlock();
  abandonnees.clear();  // outside the lock: a dropped task may answer its call as it goes
  verrou.lock();
  etat_->fin.wait_for(verrou, attente_fin, [&] { return etat_->vivants == 0; });
}

bool PoolTaches::lancer(std::function<void()> tache) {
  std::unique_lock verrou(etat_->verrou);
  if (etat_->arret) return false;
  etat_->file.push_back(std::move(tache));
  if (etat_->libres >= etat_->file.size()) {
    etat_->travail.notify_one();
    return true;
  }
  if (etat_->vivants >= etat_->maximum) return true;  // waits for a busy thread
  try {
    std::thread(travailler, etat_).detach();
    ++etat_->vivants;
  } catch (const std::system_error&) {
    if (etat_->vivants > 0) return true;  // a running thread will take it
    auto perdue = std::move(etat_->file.back());
    etat_->file.pop_back();
    verrou.unlock();
    return false;  // `perdue` is released outside the lock
  }
  return true;
}

}  // namespace appli
