// SipHash-1-3 over zero keys: v0..v3 start as the four constants (each XOR-ed with a key of
// zero), each little-endian 8-byte word m is absorbed with v3 ^= m, one round, v0 ^= m; the
// last word holds the remaining bytes and the length's low byte in its top byte; then
// v2 ^= 0xff, three rounds, and the hash is v0 ^ v1 ^ v2 ^ v3.
#include "telecommande/siphash.h"

#include <bit>

namespace telecommande {

namespace {

void tour(std::array<std::uint64_t, 4>& v) {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = std::rotl(v[2], 32);
}

}  // namespace

void SipHash13::compresser(std::uint64_t mot) {
  v_[3] ^= mot;
  tour(v_);
  v_[0] ^= mot;
}

void SipHash13::ajouter(std::string_view octets) {
  for (const char c : octets) {
    const unsigned decalage = static_cast<unsigned>(longueur_ % 8) * 8;
    en_attente_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << decalage;
    ++longueur_;
    if (longueur_ % 8 == 0) {
      compresser(en_attente_);
      en_attente_ = 0;
    }
  }
}

void SipHash13::ajouter_u64_le(std::uint64_t n) {
  char octets[8];
  for (int i = 0; i < 8; ++i) octets[i] = static_cast<char>((n >> (8 * i)) & 0xff);
  ajouter(std::string_view(octets, 8));
}

std::uint64_t SipHash13::fin() {
  compresser(en_attente_ | (longueur_ << 56));
  v_[2] ^= 0xff;
  for (int i = 0; i < 3; ++i) tour(v_);
  return v_[0] ^ v_[1] ^ v_[2] ^ v_[3];
}

}  // namespace telecommande
