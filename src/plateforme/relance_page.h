// What the host does when the page's web process ends without the program asking (a crash, a
// kill, the memory limit): the core's state is untouched, so the page is loaded again as a
// browser would, and starts over from the document. A page that keeps dying is not reloaded in
// a tight loop: after a few ends in a short time the host stops trying and says so in the
// window. Pure: the host keeps the ends and the clock.
#pragma once

#include <chrono>
#include <deque>

namespace plateforme {

// A moment on the monotonic clock.
using InstantFin = std::chrono::steady_clock::duration;

// This many ends of the page's process within this span of the monotonic clock, the last one
// included, and the host gives up.
inline constexpr int fins_avant_abandon = 3;
inline constexpr std::chrono::seconds duree_des_fins{60};

// Shown in the window in place of the page once the host has given up.
inline constexpr const char* texte_page_abandonnee =
    "L’écran s’est arrêté plusieurs fois de suite.\n\n"
    "Les lampes et la musique continuent comme avant. "
    "Ce que vous changez depuis un téléphone est toujours enregistré.\n\n"
    "Pour retrouver l’écran, fermez cette fenêtre puis rouvrez Orvanel. "
    "En fermant, les lampes s’éteignent.";

enum class SuiteFinPage { recharger, abandonner };

// The ends so far, oldest first, the last one the end just seen.
SuiteFinPage suite_fin_page(const std::deque<InstantFin>& fins);

// The ends the host keeps: those that may still count, the new one added.
class FinsDePage {
 public:
  SuiteFinPage noter(InstantFin quand);

 private:
  std::deque<InstantFin> fins_;
};

}  // namespace plateforme
