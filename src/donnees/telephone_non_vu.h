// What phones changed in the document held that the page has not yet shown it had. A page's save
// is a copy of its own document; one sent before the page was told of a phone's change (the event
// was on its way, or the page was loading) holds the older value. A phone's change is laid over
// the page's saves until the page shows it had it (a save holds that value, or says it took that
// change) or changes that kind itself after it (its master slider, its volume slider, a scene it
// applies, each of which reaches the program at once): so a save never puts an older value back
// over what a phone was answered "ok" for, and a phone's value is never laid over a change the
// user made later, even when the page never heard of the phone's. Pure: the caller keeps the
// record under the document's lock.
#pragma once
#include <optional>
#include <string>

#include "donnees/donnees.h"
#include "moteur/reglage.h"

namespace donnees {

// What a page says it took from phones: the last master level, volume and ambiance id told
// to it.
struct VusParLaPage {
  std::optional<float> general;
  std::optional<float> volume;
  std::optional<std::string> ambiance;
  bool operator==(const VusParLaPage&) const = default;
};

// One phone's change of a kind that the page has not shown it had.
template <class T>
struct NonVu {
  T valeur;
  // The page had already said it took this same value (from an earlier change) when this change
  // was made: its saying so again tells nothing of this one.
  bool deja_dit = false;
  bool operator==(const NonVu&) const = default;
};

// The kinds of the document that both phones and the page change.
enum class Sorte { general, volume, scene };

// The last change of each kind a phone made that the page has not shown it had, and what the
// page's last save said it took from phones.
struct ChangementsTelephone {
  std::optional<NonVu<float>> general;         // master level, percent
  std::optional<NonVu<float>> volume;          // percent
  std::optional<NonVu<std::string>> ambiance;  // the ambiance launched, with the scene it set
  moteur::Scene scene;
  VusParLaPage dits;
  bool operator==(const ChangementsTelephone&) const = default;
};

// A phone's change, not yet seen by the page.
void noter_general(ChangementsTelephone& changements, float general);
void noter_volume(ChangementsTelephone& changements, float volume);
void noter_ambiance(ChangementsTelephone& changements, std::string id, moteur::Scene scene);

// The page changed that kind itself, after the phones' changes noted: they are never laid over
// its saves again.
void oublier_remplace(ChangementsTelephone& changements, Sorte sorte);

// A page's save of `page` saying it took `vus`: forgets the changes the page shows it had (its
// document holds the phone's value, or it says it took that change), and keeps what it said.
void oublier_vus(ChangementsTelephone& changements, const Donnees& page, const VusParLaPage& vus);

// Lays the changes not yet seen over `d`; answers whether `d` changed.
bool poser_non_vus(const ChangementsTelephone& changements, Donnees& d);

}  // namespace donnees
