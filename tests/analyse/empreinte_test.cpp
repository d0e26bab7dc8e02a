// The music fingerprint against an independent FNV-1a written in Python.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "aide_analyse.h"
#include "analyse/empreinte.h"

namespace {

// The same rule, computed by another program from the file's bytes.
const char* const EMPREINTE_PYTHON = R"PY(
import sys
def hacher(h, octets):
    for b in octets:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h
for chemin in sys.argv[1:]:
    data = open(chemin, 'rb').read()
    n = len(data)
    h = hacher(0xcbf29ce484222325, n.to_bytes(8, 'little'))
    h = hacher(h, data[:65536])
    if n > 65536:
        h = hacher(h, data[max(65536, n - 65536):][:65536])
    print('%016x' % h)
)PY";

// The seed fixes the bytes, so a failure can be replayed with the same content. The cast keeps the
// low eight bits of each draw.
std::string octets_au_hasard(std::size_t n, unsigned graine) {
  std::mt19937 g(graine);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(g());
  return s;
}

// One fingerprint a line, in the order of the files.
std::string empreintes_python(const std::vector<std::filesystem::path>& fichiers) {
  // All the paths go to a single python3 run, which prints its lines in argument order. The test
  // joins its own results in that same order and compares one string.
  std::string commande = "python3 -c " + guillemets(EMPREINTE_PYTHON);
  for (const auto& f : fichiers) commande += " " + guillemets(f.string());
  return sortie_de(commande);
}

TEST(Empreinte, EgaleAUnFnv1aIndependant) {
  DossierTemporaire d;
  std::vector<std::filesystem::path> fichiers;
  std::string nos_empreintes;
  // Sizes around the two 65536-byte windows. At 65536 there is no tail; at 65537 the tail is one
  // byte, because it may not overlap the head; at 131073 it starts at 65537 and leaves byte 65536
  // out; at 200000 it starts at 134464.
  for (const std::size_t n : {0, 65536, 65537, 131073, 200000}) {
    fichiers.push_back(d.chemin() / ("m" + std::to_string(n)));
    ecrire(fichiers.back(), octets_au_hasard(n, static_cast<unsigned>(n)));
    const auto e = analyse::empreinte_musique(fichiers.back(), n);
    ASSERT_TRUE(e) << n;
    EXPECT_EQ(e->size(), 16u);
    nos_empreintes += *e + "\n";
  }
  EXPECT_EQ(nos_empreintes, empreintes_python(fichiers));
}

TEST(Empreinte, FichierVideHacheSaSeuleTaille) {
  DossierTemporaire d;
  ecrire(d.chemin() / "vide", "");
  // The size is hashed first, as eight little-endian bytes. For an empty file those are eight zero
  // bytes, and nothing follows them.
  const std::string huit_zeros(8, '\0');
  // Sixteen hexadecimal digits and the terminator. The zero padding matters, because the
  // fingerprint has a fixed width.
  char attendu[17];
  std::snprintf(attendu, sizeof attendu, "%016llx",
                static_cast<unsigned long long>(analyse::fnv1a(huit_zeros)));
  EXPECT_EQ(analyse::empreinte_musique(d.chemin() / "vide", 0), std::string(attendu));
  // With no bytes to fold in, FNV-1a returns its starting value.
  EXPECT_EQ(analyse::fnv1a(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(analyse::fnv1a("a"), 0xaf63dc4c8601ec8cULL);  // the published FNV-1a 64 of "a"
}

// Which bytes count: the first and last 65536, each once; the middle never.
TEST(Empreinte, OctetsPrisEtOctetsLaisses) {
  DossierTemporaire d;
  struct Cas {
    std::size_t taille, decalage;
    bool compte;
  };
  // Each offset sits at an edge or inside a gap. For 131073 bytes the tail begins at 131073 −
  // 65536 = 65537, so 65536 is the one byte left out and 65537 the first one counted again. For
  // 300000 bytes the tail begins at 234464, which leaves 150000 in the middle.
  for (const Cas c : {Cas{65537, 65536, true}, Cas{131073, 65536, false}, Cas{131073, 65537, true},
                      Cas{131073, 0, true}, Cas{300000, 150000, false}, Cas{300000, 299999, true}}) {
    const auto f = d.chemin() / "m";
    std::string octets = octets_au_hasard(c.taille, 7);
    ecrire(f, octets);
    const auto avant = analyse::empreinte_musique(f, c.taille);
    // XOR with a nonzero constant is sure to change the byte. With the bytes after it equal,
    // FNV-1a cannot bring the two states back together, since each step is reversible modulo 2^64.
    // A counted byte therefore has to change the result, with no chance of a collision.
    octets[c.decalage] = static_cast<char>(octets[c.decalage] ^ 0x5a);
    ecrire(f, octets);
    const auto apres = analyse::empreinte_musique(f, c.taille);
    ASSERT_TRUE(avant && apres);
    EXPECT_EQ(*avant != *apres, c.compte) << c.taille << " @" << c.decalage;
  }
}

TEST(Empreinte, LaTailleDonneeCompteNonLesOctetsLus) {
  DossierTemporaire d;
  const auto f = d.chemin() / "m";
  ecrire(f, "abc");
  // The file is the same in both calls, so only the size argument can make the results differ.
  EXPECT_NE(analyse::empreinte_musique(f, 3), analyse::empreinte_musique(f, 4));
}

// A failed read gives an empty optional, not an exception or the hash of a partial read.
TEST(Empreinte, FichierIllisible) {
  DossierTemporaire d;
  EXPECT_FALSE(analyse::empreinte_musique(d.chemin() / "absent.mp3", 10));
  // A folder opens but cannot be read.
  EXPECT_FALSE(analyse::empreinte_musique(d.chemin(), 10));
}

}  // namespace
