// The serial-port facility as the output sees it: the PC's USB serial ports with their USB
// ids, and a port opened for exclusive writing at a speed (8 data bits, no parity, 2 stop bits).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace sortie {

struct PortUsb {
  std::string nom;                   // "/dev/ttyUSB0"
  std::optional<std::string> serie;  // the USB device's serial string, when it has one
  std::uint16_t vid = 0, pid = 0;
};

struct ErreurPort {
  enum class Sorte : std::uint8_t {
    SansAppareil,  // the port is gone, or another program holds it
    Permission,    // this user may not open serial ports
    Autre
  };
  Sorte sorte = Sorte::Autre;
  std::string texte;  // the system's message, trimmed
};

class PortOuvert {
 public:
  virtual ~PortOuvert() = default;
  // Writes every byte (500 ms at most in all); answers the error text, or nothing.
  virtual std::optional<std::string> ecrire(std::span<const std::uint8_t> octets) = 0;
  // Waits for the bytes written to leave; failures are ignored.
  virtual void vider() = 0;
  // The open port's file descriptor, held as long as this object lives; -1 when it has none.
  virtual int descripteur() const { return -1; }
};

class PortsSerie {
 public:
  virtual ~PortsSerie() = default;
  // The USB serial ports in the system's order; empty when the enumeration fails. Any thread.
  virtual std::vector<PortUsb> lister() = 0;
  virtual std::variant<std::unique_ptr<PortOuvert>, ErreurPort> ouvrir(const std::string& nom,
                                                                      std::uint32_t vitesse) = 0;
};

// True when a USB serial port of exactly that name is listed now.
bool port_est_liste(PortsSerie& ports, const std::string& nom);

}  // namespace sortie
