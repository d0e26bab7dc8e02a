// Bytes written as lowercase hexadecimal digits.
#include "commun/hexadecimal.h"

namespace commun {

std::string en_hexadecimal(const unsigned char* octets, std::size_t n) {
  static constexpr char kChiffres[] = "0123456789abcdef";
  std::string t;
  t.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    t += kChiffres[octets[i] >> 4];
    t += kChiffres[octets[i] & 0xF];
  }
  return t;
}

}  // namespace commun
