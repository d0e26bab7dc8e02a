// The serial-port facility on Linux: USB serial ports (/dev/ttyUSB*, /dev/ttyACM*) listed
// with libserialport, opened and written with termios.
#pragma once
#include <functional>
#include <memory>

#include "sortie/ports_serie.h"

namespace plateforme {

class PortsSerieLinux final : public sortie::PortsSerie {
 public:
  std::vector<sortie::PortUsb> lister() override;
  std::variant<std::unique_ptr<sortie::PortOuvert>, sortie::ErreurPort> ouvrir(const std::string& nom,
                                                                              std::uint32_t vitesse) override;
};

// Opens one serial device for exclusive writing: `vitesse` bauds (any rate), 8 data bits, no
// parity, 2 stop bits, raw, no flow control, DTR and RTS off, no hang-up on close, 500 ms
// write time-out. Serves any tty, a pseudo-terminal included.
std::variant<std::unique_ptr<sortie::PortOuvert>, sortie::ErreurPort> ouvrir_port_serie(const std::string& chemin,
                                                                                       std::uint32_t vitesse);

}  // namespace plateforme
