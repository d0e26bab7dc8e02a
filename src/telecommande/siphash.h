// SipHash-1-3 (one compression round per 8-byte word, three finalisation rounds) with both
// 64-bit keys zero, fed by pieces: the phones' change number hashes the room's names and
// colours with it. libsodium has only SipHash-2-4, hence our own.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace telecommande {

class SipHash13 {
 public:
  // Appends bytes to the message; the message is the concatenation of every piece.
  void ajouter(std::string_view octets);
  // Appends a 64-bit number as 8 bytes, least significant first.
  void ajouter_u64_le(std::uint64_t n);
  // The 64-bit hash of the whole message. The hasher must not be fed again afterwards.
  std::uint64_t fin();

 private:
  void compresser(std::uint64_t mot);

  std::array<std::uint64_t, 4> v_{0x736f6d6570736575ULL, 0x646f72616e646f6dULL, 0x6c7967656e657261ULL,
                                  0x7465646279746573ULL};
  std::uint64_t en_attente_ = 0;  // bytes not yet making a whole word, least significant first
  std::uint64_t longueur_ = 0;    // bytes appended so far
};

}  // namespace telecommande
