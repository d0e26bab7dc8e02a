// The platform services the core uses and cannot make itself (they live in the Linux host
// layer): serial ports, UDP sockets, the PC's address on the route to the Internet, the
// audio facility (output, and the connection the capture shares), sound capture, the HTTPS
// client of the updates, the phone server's sockets, the search for a 10.77.x.x address and
// the record through which a fatal signal's handler darkens the box.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace maj {
class ClientHttps;
}

namespace sortie {
class PortsSerie;
class ReseauUdp;
class Secours;
}  // namespace sortie
namespace telecommande {
class ReseauTelephones;
}
namespace son {
class Capture;
class SystemeAudio;
}  // namespace son

namespace appli {

struct ServicesPlateforme {
  std::shared_ptr<sortie::PortsSerie> ports_serie;
  std::shared_ptr<sortie::ReseauUdp> reseau_udp;
  std::function<std::optional<std::string>()> adresse_locale;
  std::shared_ptr<son::SystemeAudio> audio;
  std::shared_ptr<son::Capture> capture;  // sound capture (listening to the PC or a microphone)
  std::shared_ptr<maj::ClientHttps> client_https;
  std::shared_ptr<telecommande::ReseauTelephones> reseau_telephones;  // the phone server's sockets
  std::function<std::optional<std::string>()> chercher_tunnel;        // the PC's 10.77.x.x address
  // Asks real-time scheduling for the calling thread (named in its line on the error output);
  // never fails. Empty: no request.
  std::function<void(const char*)> temps_reel = {};
  // The record through which a fatal signal's handler darkens the box; empty: none reads it.
  std::shared_ptr<sortie::Secours> secours = {};
};

}  // namespace appli
