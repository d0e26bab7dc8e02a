/*
 * Hands a heap-allocated function to a detached pthread; the launcher owns it until creation
 * succeeds, then the thread does and destroys it after the call.
 */
#include "plateforme/fil_detache.h"

#include <pthread.h>

#include <memory>

namespace plateforme {
namespace {

void* executer(void* p) {
  const std::unique_ptr<std::function<void()>> corps(static_cast<std::function<void()>*>(p));
  // An exception leaving the thread's start routine would terminate the whole process.
  try {
    (*corps)();
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

bool lancer_fil_detache(std::size_t taille_pile, std::function<void()> corps) {
  auto a_lancer = std::make_unique<std::function<void()>>(std::move(corps));
  pthread_attr_t attributs;
  if (pthread_attr_init(&attributs) != 0) return false;
  // A size the system refuses, such as one below PTHREAD_STACK_MIN, means no thread is created.
  bool pret = pthread_attr_setstacksize(&attributs, taille_pile) == 0 &&
              pthread_attr_setdetachstate(&attributs, PTHREAD_CREATE_DETACHED) == 0;
  pthread_t fil;
  pret = pret && pthread_create(&fil, &attributs, executer, a_lancer.get()) == 0;
  pthread_attr_destroy(&attributs);
  if (pret) (void)a_lancer.release();  // the thread owns it now
  return pret;
}

}  // namespace plateforme
