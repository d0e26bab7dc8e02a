// What phones changed in the document held that the page has not yet shown it saw. A page's
// save is a copy of its own document; one sent before the page was told of a phone's change
// (the event was on its way, or the page was loading) holds the older value. The page says,
// with each save, the last value of each kind it took from phones; a phone's change that the
// page has not taken is laid over the page's document, so that a save never puts an older value
// back over what a phone was answered "ok" for. Pure: the caller keeps the record under the
// document's lock.
#pragma once
#include <optional>
#include <string>

#include "donnees/donnees.h"
#include "moteur/reglage.h"

namespace donnees {

// The last change of each kind a phone made that no page has shown it saw.
struct ChangementsTelephone {
  std::optional<float> general;   // master level, percent
  std::optional<float> volume;    // percent
  std::optional<std::string> ambiance;  // the ambiance launched, with the scene it set
  moteur::Scene scene;
  bool operator==(const ChangementsTelephone&) const = default;
};

// What a page says it took from phones: the last master level, volume and ambiance id told
// to it.
struct VusParLaPage {
  std::optional<float> general;
  std::optional<float> volume;
  std::optional<std::string> ambiance;
};

// Forgets the changes the page took (the page's document then holds them, or what the user
// did after them).
void oublier_vus(ChangementsTelephone& changements, const VusParLaPage& vus);

// Lays the changes not yet seen over `d`; answers whether `d` changed.
bool poser_non_vus(const ChangementsTelephone& changements, Donnees& d);

}  // namespace donnees
