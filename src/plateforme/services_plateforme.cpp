// The Linux serial ports, UDP sockets, local-address finder, PulseAudio (output and capture on
// one connection), HTTPS client, phone server sockets and the fatal signals' record handed to
// the core.
#include "plateforme/services_plateforme.h"

#include "plateforme/capture_pulse.h"
#include "plateforme/client_https_curl.h"
#include "plateforme/ports_serie_linux.h"
#include "plateforme/reseau_udp_linux.h"
#include "plateforme/secours_fatal.h"
#include "plateforme/serveur_telephones.h"
#include "plateforme/sortie_audio_pulse.h"
#include "plateforme/temps_reel.h"

namespace plateforme {

appli::ServicesPlateforme services_plateforme() {
  auto temps_reel = temps_reel_systeme();
  auto audio = std::make_shared<SystemeAudioPulse>(temps_reel);
  auto udp = std::make_shared<ReseauUdpLinux>();
  return {std::make_shared<PortsSerieLinux>(),
          udp,
          [] { return adresse_locale(); },
          audio,
          std::make_shared<CapturePulse>(audio),
          std::make_shared<ClientHttpsCurl>(),
          std::make_shared<ReseauTelephonesLinux>(),
          chercher_tunnel,
          temps_reel,
          secours_fatal()};
}

}  // namespace plateforme
