// Packages checked against signatures made by the real minisign: default (prehashed "ED") and
// legacy ("Ed") signatures pass; a changed byte, another key, an edited trusted comment or a
// broken signature fail.
#include <gtest/gtest.h>

#include "aide_maj.h"
#include "maj/erreur_maj.h"
#include "maj/signature_minisign.h"

namespace maj {
namespace {

using namespace essai_maj;

class Signature : public ::testing::Test {
 protected:
  // The package is written to disk because signing works on a file, while the checks take
  // `contenu_` from memory: both must hold the same bytes.
  void SetUp() override {
    cle_ = faire_cle(dossier_.chemin());
    paquet_ = dossier_ / "paquet.tar.xz";
    ecrire_fichier(paquet_, contenu_);
  }
  // `-w0` keeps the result on one line; by default `base64` breaks it every 76 characters.
  std::string base64(const std::string& texte) {
    ecrire_fichier(dossier_ / "a-coder", texte);
    return executer({"base64", "-w0", (dossier_ / "a-coder").string()});
  }

  DossierEssai dossier_;
  CleEssai cle_;
  fs::path paquet_;
  std::string contenu_ = std::string("Orvanel 0.15.0\n") + std::string(5000, '\x7f');
};

TEST_F(Signature, signatures_de_minisign_acceptees) {
  const CleMinisign cle = lire_cle_publique(cle_.reglage);
  for (bool legacy : {false, true}) {
    const std::string s = signer(cle_, paquet_, legacy, "publication 0.15.0");
    EXPECT_NO_THROW(verifier_signature(cle, s, contenu_)) << legacy;
    EXPECT_NO_THROW(verifier_signature(cle, base64(s), contenu_)) << "the feed's Base64 form, legacy " << legacy;
  }
  // The key line alone (`minisign -P`'s form) is also a key.
  const std::string pub = lire(cle_.publique);
  // Skips the comment line, then takes the key: 2 bytes of algorithm, 8 of id and 32 of key make
  // 42 bytes, which is 56 Base64 characters.
  const std::string ligne = pub.substr(pub.find('\n') + 1, 56);
  EXPECT_EQ(lire_cle_publique(ligne).id, cle.id);
}

TEST_F(Signature, paquet_ou_signature_alteres_refuses) {
  const CleMinisign cle = lire_cle_publique(cle_.reglage);
  for (bool legacy : {false, true}) {
    const std::string s = signer(cle_, paquet_, legacy);
    std::string change = contenu_;
    // Changes a single bit and keeps the length; the next check changes the length instead.
    change[100] ^= 1;
    EXPECT_THROW(verifier_signature(cle, s, change), ErreurMaj) << "one byte changed, legacy " << legacy;
    EXPECT_THROW(verifier_signature(cle, s, contenu_ + "x"), ErreurMaj);

    // The leading newline keeps the search from stopping inside "untrusted comment: " on the first
    // line. The text sought is 18 characters long, so the insertion falls at the very start of the
    // comment.
    const auto ligne = s.find("\ntrusted comment: ");
    std::string commentaire = s;
    commentaire.insert(ligne + 18, "x");
    EXPECT_THROW(verifier_signature(cle, commentaire, contenu_), ErreurMaj) << "edited trusted comment";

    // A name of its own in each turn, since both turns write their keys to the same folder.
    const CleEssai autre = faire_cle(dossier_.chemin(), legacy ? "autre-l" : "autre");
    EXPECT_THROW(verifier_signature(cle, signer(autre, paquet_, legacy), contenu_), ErreurMaj) << "another key";
    // Another key given its id: the signature itself still fails.
    std::string usurpee = signer(autre, paquet_, legacy);
    // With the ids equal, comparing them no longer refuses anything: only the verification against
    // the key itself can.
    CleMinisign cle_autre_id = cle;
    cle_autre_id.id = lire_cle_publique(autre.reglage).id;
    EXPECT_THROW(verifier_signature(cle_autre_id, usurpee, contenu_), ErreurMaj);
  }
  // Nothing at all, a text without the expected lines, then the right four lines with fields far
  // too short: `AAAA` holds three bytes.
  for (const char* illisible : {"", "pas une signature", "untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA\n"})
    EXPECT_THROW(verifier_signature(cle, illisible, contenu_), ErreurMaj) << illisible;
}

TEST_F(Signature, cle_illisible) {
  // Every unusable key must end in `ErreurMaj`, whether it is empty, not Base64, or readable as
  // Base64 but too short for a key.
  for (const char* mauvaise : {"", "!!!", "QUJD", "dW50cnVzdGVkIGNvbW1lbnQ6IHgKQUFBQQo"})
    EXPECT_THROW(lire_cle_publique(mauvaise), ErreurMaj) << mauvaise;
}

}  // namespace
}  // namespace maj
