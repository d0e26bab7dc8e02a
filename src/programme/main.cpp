// The process entry: arms the fatal signals' handler (the lamps go dark however the process
// ends), builds the application context on a thread with an 8 MiB stack, then hands the
// process to the host with the program's core.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

#include "appli/coeur.h"
#include "commun/jalons.h"
#include "config/contexte.h"
#include "plateforme/ecran_embarque.h"
#include "plateforme/hote.h"
#include "plateforme/secours_fatal.h"
#include "plateforme/services_plateforme.h"

namespace {

constexpr std::size_t pile_contexte = 8u * 1024u * 1024u;

struct CreationContexte {
  std::optional<config::Contexte> contexte;
};

void* lancer_creation_contexte(void* p) {
  auto* creation = static_cast<CreationContexte*>(p);
  try {
    creation->contexte.emplace(config::creer_contexte(plateforme::fichiers_embarques()));
  } catch (...) {
    creation->contexte.reset();
  }
  return nullptr;
}

config::Contexte construire_contexte() {
  CreationContexte creation;
  pthread_attr_t attributs;
  pthread_attr_init(&attributs);
  pthread_attr_setstacksize(&attributs, pile_contexte);
  pthread_t fil;
  const int erreur = pthread_create(&fil, &attributs, lancer_creation_contexte, &creation);
  pthread_attr_destroy(&attributs);
  if (erreur != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(erreur));
    std::abort();
  }
  pthread_join(fil, nullptr);
  if (!creation.contexte) {
    std::fprintf(stderr, "the application context failed during its creation\n");
    std::exit(101);
  }
  return std::move(*creation.contexte);
}

}  // namespace

int main(int argc, char** argv) {
  // First, while this is the only thread and before any library puts in handlers of its own.
  plateforme::installer_secours_fatal();
  commun::noter_jalon("main");
  const config::Contexte contexte = construire_contexte();
  commun::noter_jalon("contexte");
  return plateforme::lancer(argc, argv, contexte, appli::creer_coeur(plateforme::services_plateforme(), contexte.greffons));
}
