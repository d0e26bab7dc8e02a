// A mutex with priority inheritance: while a thread of real-time priority waits for it, its
// holder runs at that priority, so a holder of the ordinary class that a busy machine would
// leave waiting for a processor cannot hold the real-time thread back longer than its own
// short section. For the locks the output, mixing and listening threads share with the
// others (the engine, the music sinks, the stream's clock). Same use as std::mutex.
#pragma once
#include <pthread.h>

namespace commun {

class VerrouPI {
 public:
  VerrouPI() {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&m_, &a);
    pthread_mutexattr_destroy(&a);
  }
  ~VerrouPI() { pthread_mutex_destroy(&m_); }
  VerrouPI(const VerrouPI&) = delete;
  VerrouPI& operator=(const VerrouPI&) = delete;

  void lock() { pthread_mutex_lock(&m_); }
  bool try_lock() { return pthread_mutex_trylock(&m_) == 0; }
  void unlock() { pthread_mutex_unlock(&m_); }

 private:
  pthread_mutex_t m_;
};

}  // namespace commun
