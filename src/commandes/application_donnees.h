// Applying a saved or restored document to the running state: the held document, and the
// lamp-type library and the engine's lamp tables and gaits as far as they changed.
#pragma once
#include "donnees/donnees.h"

namespace appli {
struct Appli;
}

namespace donnees {

// Holds the document lock throughout. When the lamps, the lamp types or the removed lamps
// changed: a new library, the engine's lamp table and blocked channels, then the library slot.
// When the gaits changed: the engine's gaits. Last, the document replaces the held one, which
// then holds nothing unwritten (the caller wrote it). Cannot fail.
void appliquer_donnees(appli::Appli& appli, Donnees nouvelles);

}  // namespace donnees
