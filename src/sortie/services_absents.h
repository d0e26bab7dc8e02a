// Stand-ins for a platform that offers no serial ports or no UDP sockets (a core run without
// its host): the output still runs, and every box simply stays absent.
#pragma once
#include <memory>

#include "sortie/ports_serie.h"
#include "sortie/socket_udp.h"

namespace sortie {

class PortsSerieAbsents final : public PortsSerie {
 public:
  std::vector<PortUsb> lister() override { return {}; }
  std::variant<std::unique_ptr<PortOuvert>, ErreurPort> ouvrir(const std::string&, std::uint32_t) override {
    return ErreurPort{ErreurPort::Sorte::SansAppareil, "pas de port série"};
  }
};

class ReseauUdpAbsent final : public ReseauUdp {
 public:
  std::variant<std::unique_ptr<SocketUdp>, ErreurReseau> relier(const Ipv4&, std::uint16_t) override {
    return ErreurReseau{ErreurReseau::Sorte::Autre, "pas de réseau"};
  }
};

}  // namespace sortie
