// The two evening threads, started once, last, by the setup routine and never stopped:
// "enchainement" plays the pieces of the evening in play one after another, "preparation"
// gives each waiting piece its lights from its music's analysis. Both are detached; each keeps
// a copy of the application handle and looks `Appli` up at every pass, catches everything and
// starts its next pass.
#pragma once
#include <memory>

namespace appli {
class Application;
}

namespace soiree {

// Starts both threads. Throws std::system_error when a thread cannot be made.
void lancer_fils_soiree(const std::shared_ptr<appli::Application>& application);

}  // namespace soiree
