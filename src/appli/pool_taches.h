// A pool of worker threads that grows on demand up to a limit; a thread left idle for a while
// ends. The core owns two: the runner of asynchronous commands and the pool of blocking work.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace appli {

class PoolTaches {
 public:
  PoolTaches(std::size_t maximum, std::chrono::milliseconds repos);
  // Takes no more tasks, drops those not started yet, and waits for the running ones at
  // most `attente_fin`; a task still running after that finishes on its own.
  ~PoolTaches();
  PoolTaches(const PoolTaches&) = delete;
  PoolTaches& operator=(const PoolTaches&) = delete;

  // Queues a task; a free thread runs it, else a new one when the limit allows, else it waits
  // its turn. An exception leaving the task is swallowed. Answers false (the task is dropped)
  // when the pool stops or no thread at all can be created. Any thread.
  bool lancer(std::function<void()> tache);

  static constexpr std::chrono::seconds attente_fin{2};

  struct Etat;  // the queue and counters, shared with the worker threads

 private:
  std::shared_ptr<Etat> etat_;  // shared with the worker threads, which are detached
};

}  // namespace appli
