// The phone link `LienTelephone` over the running application: each phone order carried out
// with the services of the lamps, the acts, the evenings and the rhythm, and the screen told
// through the event "telecommande" what a phone changed.
#pragma once
#include <memory>

#include "commandes/telecommande_etat.h"
#include "telecommande/lien_telephone.h"

namespace appli {
class Application;
}

namespace telecommande {

// Built once at start-up and shared by the server's threads; it does not keep the application
// alive. An operation that finds no `Appli` (the run is ending) throws, and the server then
// closes the connection unanswered. `tunnel` finds the PC's 10.77.x.x address for `tout`.
std::shared_ptr<LienTelephone> creer_lien_telephone(std::weak_ptr<appli::Application> application,
                                                    TrouverTunnel tunnel);

}  // namespace telecommande
