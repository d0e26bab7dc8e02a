// The discovery's UDP socket as the discovery thread sees it, whatever the address family of
// the host it is bound to (IPv4 or IPv6): a receive that waits, and an answer to the sender of
// the datagram last received. The platform keeps the sender's address.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace telecommande {

class SocketDecouverte {
 public:
  struct Recu {
    std::size_t taille = 0;  // bytes kept, at most the buffer's size
    bool tronque = false;    // the datagram was longer than the buffer
  };
  virtual ~SocketDecouverte() = default;
  // Waits for one datagram; nothing when the receive fails. Owned by the discovery thread.
  virtual std::optional<Recu> recevoir(std::span<std::uint8_t> tampon) = 0;
  // Sends `octets` to the source address and port of the last datagram received; a failure
  // is ignored.
  virtual void repondre(std::span<const std::uint8_t> octets) = 0;
};

}  // namespace telecommande
