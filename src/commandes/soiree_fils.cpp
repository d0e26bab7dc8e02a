// The bodies of the threads "enchainement" and "preparation": a pass, everything caught, and
// the next pass; `Appli` looked up at every pass through the application handle.
#include "commandes/soiree_fils.h"

#include <pthread.h>

#include <chrono>
#include <thread>

#include "appli/appli.h"
#include "appli/rattrapage.h"
#include "appli/application.h"
#include "commandes/soiree_enchainement.h"
#include "commandes/soiree_preparation.h"

namespace soiree {

namespace {

using namespace std::chrono_literals;

void suivre_soiree(std::shared_ptr<appli::Application> application) {
  pthread_setname_np(pthread_self(), "enchainement");
  for (;;) {
    try {
      const std::shared_ptr<appli::Appli> appli = application->trouver_appli();
      if (!appli) {
        std::this_thread::sleep_for(50ms);
        continue;
      }
      // The wait has no end of its own; it is cut in 1 s slices so that `Appli` is looked up
      // again now and then.
      if (!attendre_soiree(*appli, 1.0)) continue;
      std::this_thread::sleep_for(50ms);
      appli::rattraper_changements(*appli);
      cycle_enchainement(*appli, *application);
    } catch (...) {
      std::this_thread::sleep_for(50ms);
    }
  }
}

void preparer_soirees(std::shared_ptr<appli::Application> application) {
  pthread_setname_np(pthread_self(), "preparation");
  EtatPreparation etat;
  for (;;) {
    try {
      const std::shared_ptr<appli::Appli> appli = application->trouver_appli();
      if (!appli) {
        std::this_thread::sleep_for(50ms);
        continue;
      }
      appli::rattraper_changements(*appli);
      passe_preparation(*appli, *application, etat);
    } catch (...) {
      etat.attendre = true;
    }
  }
}

}  // namespace

void lancer_fils_soiree(const std::shared_ptr<appli::Application>& application) {
  std::thread(suivre_soiree, application).detach();
  std::thread(preparer_soirees, application).detach();
}

}  // namespace soiree
