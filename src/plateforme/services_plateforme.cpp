// The Linux serial ports, UDP sockets, local-address finder, PulseAudio (output and capture on
// one connection) handed to the core.
#include "plateforme/services_plateforme.h"

#include "plateforme/capture_pulse.h"
#include "plateforme/ports_serie_linux.h"
#include "plateforme/reseau_udp_linux.h"
#include "plateforme/sortie_audio_pulse.h"

namespace plateforme {

appli::ServicesPlateforme services_plateforme() {
  auto audio = std::make_shared<SystemeAudioPulse>();
  return {std::make_shared<PortsSerieLinux>(), std::make_shared<ReseauUdpLinux>(), adresse_locale,
          audio, std::make_shared<CapturePulse>(audio)};
}

}  // namespace plateforme
