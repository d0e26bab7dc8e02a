// UDP sockets on Linux for the Art-Net side, and the PC's address on the route to the Internet.
#pragma once
#include <optional>
#include <string>

#include "sortie/socket_udp.h"

namespace plateforme {

class ReseauUdpLinux final : public sortie::ReseauUdp {
 public:
  std::variant<std::unique_ptr<sortie::SocketUdp>, sortie::ErreurReseau> relier(const sortie::Ipv4& adresse,
                                                                               std::uint16_t port) override;
};

// The local IPv4 address of a UDP socket connected to a public address (nothing is sent);
// none without such a route, or when it is 0.0.0.0 or a loopback address.
std::optional<std::string> adresse_locale();

}  // namespace plateforme
