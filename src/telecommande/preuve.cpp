/*
 * Checks a phone's challenge and computes the keyed hash that answers it. The message is fed to
 * libsodium piece by piece, so the jeton and the other parts are never joined in one buffer.
 */
#include "telecommande/preuve.h"

#include <sodium.h>

#include <stdexcept>

#include "telecommande/secrets.h"

namespace telecommande {

namespace {

bool chiffre_hexa(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void ajouter(crypto_auth_hmacsha256_state& etat, std::string_view octets) {
  crypto_auth_hmacsha256_update(&etat, reinterpret_cast<const unsigned char*>(octets.data()), octets.size());
}

}  // namespace

bool defi_utilisable(std::string_view defi) {
  if (defi.size() < 16 || defi.size() > 128) return false;
  for (const char c : defi)
    if (!chiffre_hexa(c)) return false;
  return true;
}

std::string preuve_bonjour(std::string_view jeton, std::string_view defi, std::string_view adresse_pc) {
  // `sodium_init` may be called again: it returns 1 when already initialised, and only a negative
  // value is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium ne démarre pas");
  crypto_auth_hmacsha256_state etat;
  crypto_auth_hmacsha256_init(&etat, reinterpret_cast<const unsigned char*>(jeton.data()), jeton.size());
  ajouter(etat, kEtiquettePreuve);
  // The line feeds mark where each part ends; a challenge accepted by `defi_utilisable` cannot
  // contain one.
  ajouter(etat, "\n");
  ajouter(etat, defi);
  ajouter(etat, "\n");
  ajouter(etat, adresse_pc);
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_final(&etat, mac);
  sodium_memzero(&etat, sizeof etat);
  return en_hexa(std::string_view(reinterpret_cast<const char*>(mac), sizeof mac));
}

}  // namespace telecommande
