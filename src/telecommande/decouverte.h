// The phone discovery on UDP: a probe is a datagram whose first 9 bytes are "FELTANES?"
// (whatever follows is ignored); the answer, sent back to the probe's source address and
// port, is {"feltanes":1,"nom":<the PC's name>,"port":47800}. Nothing is counted or kept
// between probes.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "telecommande/socket_decouverte.h"

namespace telecommande {

inline constexpr std::uint16_t port_telecommande = 47800;
inline constexpr std::uint16_t port_decouverte = 47801;
inline constexpr std::size_t taille_datagramme_decouverte = 1500;

// The answer text, compact JSON.
std::string reponse_decouverte(std::string_view nom_pc);

bool est_sonde(std::span<const std::uint8_t> octets);

// One receive and, for a probe, its answer. False when the receive failed (an error, or a
// datagram too long for the buffer, which Linux would otherwise cut silently): the caller
// pauses before the next one.
bool repondre_une_sonde(SocketDecouverte& socket, std::string_view reponse, std::span<std::uint8_t> tampon);

// Body of the discovery thread, for the life of the process: every probe answered, a
// 50 ms pause after a failed receive. The socket must wait in its receive.
void repondre_decouverte(std::unique_ptr<SocketDecouverte> socket, std::string reponse);

}  // namespace telecommande
