// A change of several act and evening files that a crash cut while their disk was absent (or
// that lost its folders while it moved) waits in the data folder (`commun::ChangementsEnAttente`).
// Once its folders are back, it is carried through before anything reads or changes acts or
// evenings, so that it never lands over what the user did afterwards, and never loses a temporary
// file to a new write of the same file. Knowing that nothing can be carried through yet costs a
// `stat` of each folder the waiting records need.
#pragma once

#include "appli/appli.h"
#include "commun/protege.h"

namespace appli {

// Before a command, a phone's request or an evening thread's pass reads or changes acts or
// evenings: when a change waits and its folders may be back, carries it through under the
// file-edit lock. Costs one atomic read when nothing waits. Any thread holding no lock.
void rattraper_changements(Appli& appli);

// The file-edit lock, held until this goes. When it goes, a record that a change made under it
// left waiting (its folders gone while it moved) is known from then on.
class GardeFichiers {
 public:
  GardeFichiers(Appli& appli, commun::VerrouSeul::Garde garde);
  GardeFichiers(GardeFichiers&& autre) noexcept;
  GardeFichiers& operator=(GardeFichiers&&) = delete;
  ~GardeFichiers();

 private:
  Appli* appli_;
  commun::VerrouSeul::Garde garde_;
};

// The file-edit lock, taken by every change of act and evening files, once any change waiting
// for its folders that can be carried through now has been. Any thread holding no lock.
GardeFichiers verrouiller_fichiers(Appli& appli);

}  // namespace appli
