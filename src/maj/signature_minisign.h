// Checking a package against its minisign signature, on the bytes in memory.
//   Public key file: "untrusted comment: …", then the Base64 of "Ed" ‖ key id (8) ‖ Ed25519
//   public key (32). Signature file: "untrusted comment: …", the Base64 of algorithm ("Ed":
//   over the file itself; "ED": over its BLAKE2b-512 digest) ‖ key id (8) ‖ signature (64),
//   "trusted comment: <text>", and the Base64 of the global signature (64) over signature ‖
//   text. The key id, the signature and the global signature must all match.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace maj {

struct CleMinisign {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> cle{};
};

// The updater's "pubkey" setting: the Base64 of a minisign public-key file (or the key line
// alone). Throws ErreurMaj when it is not one.
CleMinisign lire_cle_publique(std::string_view reglage);

// `signature` is the signature file as text, or its Base64 (as the feed gives it). Throws
// ErreurMaj with the cause on any mismatch or unreadable signature.
void verifier_signature(const CleMinisign& cle, std::string_view signature, std::string_view octets);

}  // namespace maj
