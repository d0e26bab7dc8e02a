// The phone server's sockets as the platform gives them: the TCP listener and its accept
// thread, and the discovery's UDP socket, both on the same host. Hosts are IP address texts or names that the
// system's resolver looks up; failures come back as the system's own text.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "telecommande/socket_decouverte.h"
#include "telecommande/places_connexions.h"
#include "telecommande/requete.h"

namespace telecommande {

class EcouteTelephones {
 public:
  virtual ~EcouteTelephones() = default;
  // Starts the accept thread (unnamed, never joined), which serves every connection under
  // `places` on a thread of its own: one request read, `traitant` called, its reply
  // written, the connection closed. Returns false when the thread could not start.
  virtual bool accepter_telephones(std::shared_ptr<PlacesConnexions> places, Traitant traitant) = 0;
};

class ReseauTelephones {
 public:
  virtual ~ReseauTelephones() = default;
  // A listener (backlog 128) on the first address of (hote, port) that binds and listens;
  // otherwise the text of the last failure (or of a host that gives no address).
  virtual std::variant<std::unique_ptr<EcouteTelephones>, std::string> ouvrir_ecoute(const std::string& hote,
                                                                                     std::uint16_t port) = 0;
  // A UDP socket of the address's family (IPv4 or IPv6) bound to the first address of
  // (hote, port) that accepts it, whose receive waits for a datagram; otherwise the text of
  // the last failure.
  virtual std::variant<std::unique_ptr<SocketDecouverte>, std::string> relier_decouverte(const std::string& hote,
                                                                                         std::uint16_t port) = 0;
};

}  // namespace telecommande
