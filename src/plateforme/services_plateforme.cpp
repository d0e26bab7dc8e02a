// The Linux serial ports, UDP sockets, local-address finder and sound capture handed to the core.
#include "plateforme/services_plateforme.h"

#include "plateforme/capture_pulse.h"
#include "plateforme/ports_serie_linux.h"
#include "plateforme/reseau_udp_linux.h"

namespace plateforme {

appli::ServicesPlateforme services_plateforme() {
  return {std::make_shared<PortsSerieLinux>(), std::make_shared<ReseauUdpLinux>(), adresse_locale,
          std::make_shared<CapturePulse>()};
}

}  // namespace plateforme
