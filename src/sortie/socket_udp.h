// UDP sockets as the Art-Net side sees them: bound, non-blocking, broadcast allowed; the
// error kinds the output tells apart.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "sortie/adresse_ipv4.h"

namespace sortie {

struct ErreurReseau {
  enum class Sorte : std::uint8_t {
    Bloquerait,        // nothing to read, or no room to send now
    Refusee,           // connection reset/refused reported by the peer's system
    Injoignable,       // no route, host unreachable, out of buffers, filtered: the datagram is lost
    AdresseUtilisee,   // the port is held by another program
    PermissionRefusee,
    Autre
  };
  Sorte sorte = Sorte::Autre;
  std::string texte;
};

struct Datagramme {
  std::size_t taille = 0;  // bytes kept, at most the buffer's size
  std::optional<Ipv4> expediteur;  // none for an IPv6 sender
  std::uint16_t port = 0;          // the sender's port
  bool tronque = false;            // the datagram was longer than the buffer (the rest is lost)
};

class SocketUdp {
 public:
  virtual ~SocketUdp() = default;
  virtual std::optional<ErreurReseau> envoyer(std::span<const std::uint8_t> octets, const Ipv4& adresse,
                                              std::uint16_t port) = 0;
  virtual std::variant<Datagramme, ErreurReseau> recevoir(std::span<std::uint8_t> tampon) = 0;
  // A new descriptor of this same socket, owned by the caller (close-on-exec); -1 on failure
  // or when the socket has none.
  virtual int dupliquer() const { return -1; }
};

class ReseauUdp {
 public:
  virtual ~ReseauUdp() = default;
  // A socket bound to (adresse, port) (port 0: the system chooses), non-blocking, broadcast allowed.
  virtual std::variant<std::unique_ptr<SocketUdp>, ErreurReseau> relier(const Ipv4& adresse, std::uint16_t port) = 0;
  // A socket bound to (adresse, port) whose receive waits for a datagram, without time-out,
  // for a thread that does nothing else; broadcast not allowed.
  virtual std::variant<std::unique_ptr<SocketUdp>, ErreurReseau> relier_bloquant(const Ipv4& adresse,
                                                                                 std::uint16_t port) = 0;
};

}  // namespace sortie
