// minisign verification with libsodium.
#include "maj/signature_minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "maj/erreur_maj.h"

namespace maj {
namespace {

// Checks a package held in memory against a minisign signature and a public key, with an exception
// as the only sign of failure. lire_cle_publique turns the setting into a CleMinisign, which
// verifier_signature then takes with the signature and the package bytes. The signature text is
// first brought to its file form, split into lines and decoded into a SignatureLue; only then are
// the key id, the package signature and the global signature checked, in that order. Most helpers
// return views into their argument, so the decoded buffers must outlive them.
constexpr std::string_view kCommentaireLibre = "untrusted comment:";
constexpr std::string_view kCommentaireSigne = "trusted comment: ";

void initialiser_sodium() {
  // sodium_init answers 1 when the library is already initialised, so repeated calls pass and only
  // a negative answer is a failure.
  if (sodium_init() < 0) throw ErreurMaj("la bibliothèque de signatures ne démarre pas");
}

std::string_view sans_blancs(std::string_view t) {
  while (!t.empty() && (t.back() == '\r' || t.back() == '\n' || t.back() == ' ')) t.remove_suffix(1);
  while (!t.empty() && (t.front() == ' ' || t.front() == '\r' || t.front() == '\n')) t.remove_prefix(1);
  return t;
}

// Standard Base64, with or without its trailing "=".
std::optional<std::vector<std::uint8_t>> base64(std::string_view texte) {
  // The decoder is given no characters to ignore, so a newline left at either end would make the
  // text fail.
  texte = sans_blancs(texte);
  // Room for the longest result: 100 characters give 25 * 3 + 3 = 78 bytes, enough for the 74 of a
  // signature line. The real size is set after decoding.
  std::vector<std::uint8_t> octets(texte.size() / 4 * 3 + 3);
  for (int variante : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
    std::size_t taille = 0;
    const char* fin = nullptr;
    // When given an end pointer, sodium reports success even if it stopped at a foreign character.
    // Comparing `fin` with the end of the text is what refuses trailing garbage.
    if (sodium_base642bin(octets.data(), octets.size(), texte.data(), texte.size(), nullptr, &taille, &fin,
                          variante) == 0 &&
        fin == texte.data() + texte.size()) {
      octets.resize(taille);
      return octets;
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> lignes(std::string_view texte) {
  std::vector<std::string_view> l;
  // A final newline adds no empty line: "a\nb\n" gives two lines, while "a\n\nb" gives three.
  while (!texte.empty()) {
    const auto i = texte.find('\n');
    std::string_view ligne = texte.substr(0, i);
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    l.push_back(ligne);
    if (i == std::string_view::npos) break;
    texte.remove_prefix(i + 1);
  }
  return l;
}

std::string_view texte_de(const std::vector<std::uint8_t>& octets) {
  return {reinterpret_cast<const char*>(octets.data()), octets.size()};
}

// The key line of a public-key file, or the text itself when it holds no comment.
std::string_view ligne_de_cle(std::string_view fichier) {
  const auto l = lignes(fichier);
  if (l.size() >= 2 && l[0].rfind(kCommentaireLibre, 0) == 0) return l[1];
  return fichier;
}

struct SignatureLue {
  bool prehachee = false;
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 64> signature{};
  std::string commentaire;  // the trusted comment's text
  std::array<std::uint8_t, 64> globale{};
};

SignatureLue lire_fichier_signature(std::string_view fichier) {
  const auto l = lignes(fichier);
  // Lines after the fourth are ignored. The second prefix ends with a space, so the signed
  // comment's text starts right after it.
  if (l.size() < 4 || l[0].rfind(kCommentaireLibre, 0) != 0 || l[2].rfind(kCommentaireSigne, 0) != 0)
    throw ErreurMaj("signature illisible");
  const auto signature = base64(l[1]);
  const auto globale = base64(l[3]);
  // 74 is 2 bytes of algorithm, 8 of key id and 64 of signature; the fixed offsets 2 and 10 below
  // rely on this check.
  if (!signature || signature->size() != 74 || !globale || globale->size() != 64)
    throw ErreurMaj("signature illisible");
  SignatureLue s;
  const std::string_view algorithme = texte_de(*signature).substr(0, 2);
  if (algorithme != "Ed" && algorithme != "ED") throw ErreurMaj("signature d’un algorithme inconnu");
  s.prehachee = algorithme == "ED";
  std::copy_n(signature->begin() + 2, 8, s.id.begin());
  std::copy_n(signature->begin() + 10, 64, s.signature.begin());
  s.commentaire = l[2].substr(kCommentaireSigne.size());
  std::copy_n(globale->begin(), 64, s.globale.begin());
  return s;
}

// The signature file itself, or the file decoded from the Base64 the feed carries.
std::string fichier_signature(std::string_view signature) {
  if (sans_blancs(signature).rfind(kCommentaireLibre, 0) == 0) return std::string(signature);
  const auto octets = base64(signature);
  if (!octets) throw ErreurMaj("signature illisible");
  // Copied into a string because `octets` ends with this function and a view of it would dangle.
  return std::string(texte_de(*octets));
}

}  // namespace

CleMinisign lire_cle_publique(std::string_view reglage) {
  initialiser_sodium();
  const auto fichier = base64(reglage);
  if (!fichier) throw ErreurMaj("clé publique illisible");
  const std::string_view ligne = ligne_de_cle(texte_de(*fichier));
  // The key line alone decodes straight to the 42 bytes.
  auto cle = fichier->size() == 42 ? fichier : base64(ligne);
  if (!cle || cle->size() != 42 || texte_de(*cle).substr(0, 2) != "Ed") throw ErreurMaj("clé publique illisible");
  CleMinisign c;
  std::copy_n(cle->begin() + 2, 8, c.id.begin());
  std::copy_n(cle->begin() + 10, 32, c.cle.begin());
  return c;
}

void verifier_signature(const CleMinisign& cle, std::string_view signature, std::string_view octets) {
  initialiser_sodium();
  const SignatureLue s = lire_fichier_signature(fichier_signature(signature));
  if (s.id != cle.id) throw ErreurMaj("le paquet n’est pas signé avec la clé de Orvanel");
  const auto* message = reinterpret_cast<const unsigned char*>(octets.data());
  // crypto_generichash is BLAKE2b, and its maximum output is the 64 bytes that the "ED" form
  // signs; a shorter digest would make such signatures fail.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> empreinte{};
  int verifie;
  if (s.prehachee) {
    crypto_generichash(empreinte.data(), empreinte.size(), message, octets.size(), nullptr, 0);
    verifie = crypto_sign_verify_detached(s.signature.data(), empreinte.data(), empreinte.size(), cle.cle.data());
  } else {
    verifie = crypto_sign_verify_detached(s.signature.data(), message, octets.size(), cle.cle.data());
  }
  if (verifie != 0) throw ErreurMaj("la signature ne correspond pas au paquet");
  // The global signature covers the 64 signature bytes followed directly by the comment's text,
  // without the algorithm, the key id or the "trusted comment: " prefix.
  std::vector<unsigned char> globale(s.signature.begin(), s.signature.end());
  globale.insert(globale.end(), s.commentaire.begin(), s.commentaire.end());
  if (crypto_sign_verify_detached(s.globale.data(), globale.data(), globale.size(), cle.cle.data()) != 0)
    throw ErreurMaj("le commentaire signé ne correspond pas à la signature");
}

}  // namespace maj
