// The phone server's sockets on Linux: the TCP listener with its accept thread and one
// thread per connection, and the discovery's UDP socket (through the UDP sockets of the
// Art-Net side).
#pragma once
#include <memory>

#include "sortie/socket_udp.h"
#include "telecommande/reseau_telephones.h"

namespace plateforme {

class ReseauTelephonesLinux final : public telecommande::ReseauTelephones {
 public:
  explicit ReseauTelephonesLinux(std::shared_ptr<sortie::ReseauUdp> udp) : udp_(std::move(udp)) {}

  std::variant<std::unique_ptr<telecommande::EcouteTelephones>, std::string> ouvrir_ecoute(const std::string& hote,
                                                                                           std::uint16_t port) override;
  std::variant<std::unique_ptr<sortie::SocketUdp>, std::string> relier_decouverte(const std::string& hote,
                                                                                  std::uint16_t port) override;

 private:
  std::shared_ptr<sortie::ReseauUdp> udp_;
};

}  // namespace plateforme
