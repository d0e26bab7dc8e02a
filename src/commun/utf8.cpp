// UTF-8 text from bytes, invalid parts replaced the way Unicode recommends (one U+FFFD for
// each maximal subpart of an ill-formed sequence).
#include "commun/utf8.h"

#include <cstddef>
#include <cstdint>

namespace commun {
namespace {

constexpr std::string_view kRemplacement = "\xEF\xBF\xBD";

// The range allowed for the second byte of a sequence that starts with `premier`.
struct Bornes { std::uint8_t bas, haut; };
Bornes bornes_second_octet(std::uint8_t premier) {
  switch (premier) {
    case 0xE0: return {0xA0, 0xBF};  // no overlong three-byte forms
    case 0xED: return {0x80, 0x9F};  // no surrogates
    case 0xF0: return {0x90, 0xBF};  // no overlong four-byte forms
    case 0xF4: return {0x80, 0x8F};  // nothing above U+10FFFF
    default: return {0x80, 0xBF};
  }
}

// Length of the sequence that a lead byte announces, 0 for a byte that cannot start one.
std::size_t longueur_annoncee(std::uint8_t premier) {
  if (premier < 0x80) return 1;
  if (premier >= 0xC2 && premier <= 0xDF) return 2;
  if (premier >= 0xE0 && premier <= 0xEF) return 3;
  if (premier >= 0xF0 && premier <= 0xF4) return 4;
  return 0;
}

// How many bytes from `debut` form a valid sequence (its whole length), or, when it is not
// valid, minus the length of its maximal ill-formed subpart (at least one byte).
long lire_sequence(std::string_view o, std::size_t debut) {
  const auto premier = static_cast<std::uint8_t>(o[debut]);
  const std::size_t longueur = longueur_annoncee(premier);
  if (longueur == 0) return -1;
  std::size_t i = 1;
  for (; i < longueur; ++i) {
    if (debut + i >= o.size()) return -static_cast<long>(i);
    const auto c = static_cast<std::uint8_t>(o[debut + i]);
    const Bornes b = i == 1 ? bornes_second_octet(premier) : Bornes{0x80, 0xBF};
    if (c < b.bas || c > b.haut) return -static_cast<long>(i);
  }
  return static_cast<long>(longueur);
}

}  // namespace

std::string utf8_remplace(std::string_view octets) {
  std::string texte;
  texte.reserve(octets.size());
  std::size_t i = 0;
  while (i < octets.size()) {
    const long n = lire_sequence(octets, i);
    if (n > 0) {
      texte.append(octets.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      texte.append(kRemplacement);
      i += static_cast<std::size_t>(-n);
    }
  }
  return texte;
}

}  // namespace commun
