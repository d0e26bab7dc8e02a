// The evening preparation ("preparation"): one pass chooses a waiting piece (the evening in
// play first, then the queued evenings, most recent request first), analyses its music and
// asks the synchronisation for its lights with no lock held, then, under the file-edit lock,
// reads the evening again and writes the outcome only to a piece that still waits. The
// screen follows with "soiree" (quoi "preparation") and "analyse" events.
#pragma once
#include <cstdint>
#include <set>
#include <string>

#include "soiree/soiree.h"

namespace appli {
struct Appli;
class Application;
}  // namespace appli

namespace soiree {

// What the thread keeps from one pass to the next.
struct EtatPreparation {
  std::set<std::string> essayes;  // acts tried without a lasting outcome since the last request
  std::uint64_t demandes_vues = 0;
  bool attendre = true;           // the next pass begins with a wait (at most 5 s)
};

// "soiree" {acte, avancement null, etat, quoi "preparation", soiree}; a failure is ignored.
void signaler_preparation(const appli::Application& application, const std::string& soiree, const std::string& acte,
                          const std::string& etat);

// One pass.
void passe_preparation(appli::Appli& appli, const appli::Application& application, EtatPreparation& etat);

}  // namespace soiree
