// A detached thread with a stack of a chosen size. The phone connections use it: their
// threads come and go by the thousand under load, and with small stacks the C library keeps
// the freed ones for the next threads instead of unmapping and mapping 8 MiB each time.
#pragma once
#include <cstddef>
#include <functional>

namespace plateforme {

// Starts `corps` on a new detached thread whose stack holds `taille_pile` bytes. False when
// the thread cannot start; `corps` (and what it owns) is then destroyed on this thread.
bool lancer_fil_detache(std::size_t taille_pile, std::function<void()> corps);

}  // namespace plateforme
