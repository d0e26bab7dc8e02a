// Feeds arbitrary bytes to the minisign readers: the public-key setting, and the signature of
// a package checked against a key made here. Modes (first input byte, low bits): 0, the input
// is the public-key setting; 1, the input is the signature as the feed gives it; 2 and 3, the
// input edits a true signature file (in the "Ed" or "ED" form) as (position, byte) pairs. A
// check fails only with the updater's own error, and a signature is never taken for a
// package other than the one signed (bit 2 of the first byte changes one byte of it).
#include <sodium.h>

#include <array>
#include <cstdint>
#include <string>

#include "aide_fuzz.h"
#include "maj/erreur_maj.h"
#include "maj/signature_minisign.h"

namespace {

const std::string kPaquet = "le paquet signé, tel que le serveur l’envoie";

std::string base64(const unsigned char* octets, std::size_t taille) {
  std::string t(sodium_base64_ENCODED_LEN(taille, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(t.data(), t.size(), octets, taille, sodium_base64_VARIANT_ORIGINAL);
  t.resize(t.size() - 1);
  return t;
}

struct Signataire {
  std::array<unsigned char, 32> publique{};
  std::array<unsigned char, 64> secrete{};
  std::array<unsigned char, 8> id{1, 2, 3, 4, 5, 6, 7, 8};
  maj::CleMinisign cle;

  Signataire() {
    fuzz::verifier(sodium_init() >= 0);
    std::array<unsigned char, 32> graine{};
    crypto_sign_seed_keypair(publique.data(), secrete.data(), graine.data());
    std::string ligne = "Ed";
    ligne.append(id.begin(), id.end()).append(publique.begin(), publique.end());
    const std::string fichier =
        "untrusted comment: clé d’essai\n" + base64(reinterpret_cast<const unsigned char*>(ligne.data()), ligne.size());
    cle = maj::lire_cle_publique(base64(reinterpret_cast<const unsigned char*>(fichier.data()), fichier.size()));
  }

  std::string signer(const unsigned char* m, std::size_t taille) const {
    std::array<unsigned char, 64> s{};
    crypto_sign_detached(s.data(), nullptr, m, taille, secrete.data());
    return {s.begin(), s.end()};
  }

  // The signature file of the package, over the package itself or over its BLAKE2b-512 digest.
  std::string fichier_signature(bool prehachee) const {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> empreinte{};
    crypto_generichash(empreinte.data(), empreinte.size(), reinterpret_cast<const unsigned char*>(kPaquet.data()),
                       kPaquet.size(), nullptr, 0);
    const std::string sig = prehachee ? signer(empreinte.data(), empreinte.size())
                                      : signer(reinterpret_cast<const unsigned char*>(kPaquet.data()), kPaquet.size());
    std::string ligne = prehachee ? "ED" : "Ed";
    ligne.append(id.begin(), id.end()).append(sig);
    const std::string commentaire = "timestamp:1700000000\tfile:orvanel.tar.xz";
    const std::string globale = signer(reinterpret_cast<const unsigned char*>((sig + commentaire).data()),
                                       sig.size() + commentaire.size());
    return "untrusted comment: signature d’essai\n" +
           base64(reinterpret_cast<const unsigned char*>(ligne.data()), ligne.size()) + "\ntrusted comment: " +
           commentaire + "\n" + base64(reinterpret_cast<const unsigned char*>(globale.data()), globale.size()) + "\n";
  }
};

bool accepte(const maj::CleMinisign& cle, std::string_view signature, std::string_view paquet) {
  try {
    maj::verifier_signature(cle, signature, paquet);
    return true;
  } catch (const maj::ErreurMaj& e) {
    fuzz::verifier(*e.what() != '\0');
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  static const Signataire signataire;
  static const std::array<std::string, 2> vraies{signataire.fichier_signature(false), signataire.fichier_signature(true)};
  if (taille == 0) return 0;
  const auto reste = fuzz::texte(octets + 1, taille - 1);
  const int mode = octets[0] & 3;
  if (mode == 0) {
    try {
      (void)maj::lire_cle_publique(reste);
    } catch (const maj::ErreurMaj& e) {
      fuzz::verifier(*e.what() != '\0');
    }
    return 0;
  }
  std::string signature(reste);
  if (mode >= 2) {
    signature = vraies[mode - 2];
    for (std::size_t i = 0; i + 1 < reste.size(); i += 2)
      signature[static_cast<unsigned char>(reste[i]) % signature.size()] = reste[i + 1];
  }
  std::string paquet = kPaquet;
  if (octets[0] & 4) paquet[octets[0] % paquet.size()] ^= 1;
  const bool ok = accepte(signataire.cle, signature, paquet);
  fuzz::verifier(!ok || paquet == kPaquet);
  if (mode >= 2 && reste.empty()) fuzz::verifier(ok == (paquet == kPaquet));
  return 0;
}
