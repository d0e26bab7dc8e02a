// The phone discovery's UDP socket on Linux, IPv4 or IPv6 as the host's address is.
#pragma once
#include <sys/socket.h>

#include <memory>
#include <string>
#include <variant>

#include "telecommande/socket_decouverte.h"

namespace plateforme {

// A blocking UDP socket of the address's family bound to it, never with SO_REUSEADDR (a
// port held by another program must fail here rather than be shared); an IPv6 one only
// receives IPv6, as the server's listener does. Otherwise the system's text.
std::variant<std::unique_ptr<telecommande::SocketDecouverte>, std::string> lier_decouverte(const sockaddr* adresse,
                                                                                          socklen_t longueur);

}  // namespace plateforme
