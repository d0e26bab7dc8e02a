// The secrets of pairing: random bytes from the system's secure generator, their hexadecimal
// text, and the comparison of jetons that does not stop at the first differing byte.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace telecommande {

// `n` bytes of the system's secure random generator (libsodium). Throws when it cannot start.
std::vector<std::uint8_t> octets_au_hasard(std::size_t n);

// Each byte as two lower-case hexadecimal digits, in order.
std::string en_hexa(const std::vector<std::uint8_t>& octets);
std::string en_hexa(std::string_view octets);

// Texts of different lengths are unequal at once; otherwise every byte pair is compared, with
// no early exit, so the time taken does not tell where two jetons differ.
bool jeton_egal(std::string_view a, std::string_view b);

}  // namespace telecommande
