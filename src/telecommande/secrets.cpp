/*
 * Draws random bytes, writes bytes as hexadecimal text and compares secrets in a time that does
 * not depend on where they differ.
 */
#include "telecommande/secrets.h"

#include <sodium.h>

#include <stdexcept>

namespace telecommande {

std::vector<std::uint8_t> octets_au_hasard(std::size_t n) {
  if (sodium_init() < 0) throw std::runtime_error("le générateur de hasard ne démarre pas");
  std::vector<std::uint8_t> octets(n);
  if (n > 0) randombytes_buf(octets.data(), n);
  return octets;
}

std::string en_hexa(std::string_view octets) {
  static constexpr char kChiffres[] = "0123456789abcdef";
  std::string texte;
  texte.reserve(octets.size() * 2);
  for (const char c : octets) {
    // Without this cast a byte from 0x80 up could be negative and index outside the table. Byte
    // 0xa7 gives 10 then 7, hence "a7".
    const auto o = static_cast<unsigned char>(c);
    texte += kChiffres[o >> 4];
    texte += kChiffres[o & 0xf];
  }
  return texte;
}

std::string en_hexa(const std::vector<std::uint8_t>& octets) {
  return en_hexa(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
}

bool jeton_egal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // `volatile` keeps the compiler from shortening the loop once a difference is found.
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace telecommande
