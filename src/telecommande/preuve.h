// The greeting's proof: shows a phone that this PC holds its jeton, at the address the phone
// dialled, for a challenge of the phone's own choosing. The phones' app checks it with the same
// construction; nothing of it may change once released.
#pragma once
#include <string>
#include <string_view>

namespace telecommande {

// The label that names the PC's side of the exchange, at the head of the proof's message.
inline constexpr std::string_view kEtiquettePreuve = "PC";

// From 16 to 128 characters, each a hexadecimal digit (either case).
bool defi_utilisable(std::string_view defi);

// HMAC-SHA-256 keyed by the jeton's text (its hexadecimal characters, not decoded) over the
// label, a line feed, the challenge, a line feed and the PC's address as the phone reached
// it: 64 lower-case hexadecimal digits.
std::string preuve_bonjour(std::string_view jeton, std::string_view defi, std::string_view adresse_pc);

}  // namespace telecommande
