// The phone server's sockets on Linux: the TCP listener with its accept thread and one
// thread per connection, and the discovery's UDP socket, IPv4 or IPv6 as the host is.
#pragma once
#include <memory>

#include "telecommande/reseau_telephones.h"

namespace plateforme {

class ReseauTelephonesLinux final : public telecommande::ReseauTelephones {
 public:
  std::variant<std::unique_ptr<telecommande::EcouteTelephones>, std::string> ouvrir_ecoute(const std::string& hote,
                                                                                           std::uint16_t port) override;
  std::variant<std::unique_ptr<telecommande::SocketDecouverte>, std::string> relier_decouverte(
      const std::string& hote, std::uint16_t port) override;
};

}  // namespace plateforme
