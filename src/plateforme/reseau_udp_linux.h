// UDP sockets on Linux for the Art-Net side and the phone discovery, the PC's address on the
// route to the Internet, and its address on a 10.77.x.x network.
#pragma once
#include <optional>
#include <string>

#include "sortie/socket_udp.h"

namespace plateforme {

class ReseauUdpLinux final : public sortie::ReseauUdp {
 public:
  std::variant<std::unique_ptr<sortie::SocketUdp>, sortie::ErreurReseau> relier(const sortie::Ipv4& adresse,
                                                                               std::uint16_t port) override;
  std::variant<std::unique_ptr<sortie::SocketUdp>, sortie::ErreurReseau> relier_bloquant(
      const sortie::Ipv4& adresse, std::uint16_t port) override;
};

// The local IPv4 address of a UDP socket connected to a public address (nothing is sent);
// none without such a route, or when it is 0.0.0.0 or a loopback address.
std::optional<std::string> adresse_locale();

// The PC's own address on a network numbered 10.77.x.x: one UDP socket bound to 0.0.0.0 is
// connected in turn to 10.77.a.1 port 9 for a = 0 to 254 (nothing is sent) and the first
// local address that begins with "10.77." is the answer; none otherwise.
std::optional<std::string> chercher_tunnel();

}  // namespace plateforme
