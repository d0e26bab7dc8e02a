// The Linux serial ports, UDP sockets, local-address finder and PulseAudio handed to the core.
#include "plateforme/services_plateforme.h"

#include "plateforme/ports_serie_linux.h"
#include "plateforme/reseau_udp_linux.h"
#include "plateforme/sortie_audio_pulse.h"

namespace plateforme {

appli::ServicesPlateforme services_plateforme() {
  return {std::make_shared<PortsSerieLinux>(), std::make_shared<ReseauUdpLinux>(), adresse_locale,
          std::make_shared<SystemeAudioPulse>()};
}

}  // namespace plateforme
