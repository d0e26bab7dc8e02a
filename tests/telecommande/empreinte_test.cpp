// The change number's hash against Python's own SipHash-1-3 (hash of bytes with
// PYTHONHASHSEED=0, whose keys are zero), and the colours that show an ambiance.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "aide_python.h"
#include "telecommande/couleurs_ambiance.h"
#include "telecommande/empreinte_ambiances.h"
#include "telecommande/siphash.h"

namespace telecommande {
namespace {

// Turns hexadecimal text back into the raw bytes Python hashed, two digits to a byte: "41ff" gives
// 0x41 then 0xff. The bound i + 1 < size leaves an odd last digit out, and std::stoi throws on a
// pair that does not start with a hexadecimal digit.
std::string depuis_hexa(const std::string& hexa) {
  std::string octets;
  for (std::size_t i = 0; i + 1 < hexa.size(); i += 2) octets += static_cast<char>(std::stoi(hexa.substr(i, 2), nullptr, 16));
  return octets;
}

// Hashes the whole message as one piece with a fresh SipHash13, since the object gathers state
// between calls. The tests below use it as the reference for cut messages and for the room's hash.
std::uint64_t hacher(std::string_view octets) {
  SipHash13 h;
  h.ajouter(octets);
  return h.fin();
}

// Python's hash is signed, so the script masks it to 64 bits before it is read as unsigned: -2 is
// printed as 18446744073709551614. Lengths run from 1 to 79, which covers every remainder modulo
// 8. Empty input is left to the next test, because Python gives 0 for empty bytes without running
// SipHash.
TEST(SipHash13, VautLeHashDePythonSurMilleEntreesAuHasard) {
  const std::vector<std::string> lignes = lignes_python(R"(
import random
r = random.Random(20261214)
for _ in range(1000):
    b = bytes(r.randrange(256) for _ in range(r.randrange(1, 80)))
    print(b.hex(), hash(b) & (2**64 - 1))
)");
  // Without this count, a script that printed nothing would let the loop pass without comparing
  // anything.
  ASSERT_EQ(lignes.size(), 1000u);
  for (const std::string& ligne : lignes) {
    std::istringstream l(ligne);
    std::string hexa;
    std::uint64_t attendu = 0;
    l >> hexa >> attendu;
    EXPECT_EQ(hacher(depuis_hexa(hexa)), attendu) << hexa;
  }
}

TEST(SipHash13, MessageVideEtMorceauxQuelconques) {
  EXPECT_EQ(hacher(""), 0xd1fba762150c532cULL);
  // The message is the concatenation of its pieces, however they are cut.
  const std::string message = "ambiance-1\xffSoir\xff" "0123456789abcdef";
  // The cuts fall at bytes 3 and 12, neither a multiple of 8, so words must be completed across
  // calls.
  SipHash13 h;
  h.ajouter(message.substr(0, 3));
  h.ajouter(message.substr(3, 9));
  h.ajouter(message.substr(12));
  EXPECT_EQ(h.fin(), hacher(message));
}

moteur::Reglage allume(moteur::Couleur c, moteur::Effet effet = moteur::Effet::fixe, float force = 80) {
  moteur::Reglage r;
  r.allumee = true;
  r.couleur = c;
  r.effet = effet;
  r.force = force;
  return r;
}

TEST(CouleursAmbiance, CasDeLaSalle) {
  // Its colour and strength would show, so the flag alone must hide it.
  moteur::Reglage eteinte = allume({1, 2, 3, 0});
  eteinte.allumee = false;
  const struct {
    const char* cas;
    moteur::Scene scene;
    std::vector<std::string> attendu;
  } cas[] = {
      {"white only", {{"a", allume({0, 0, 0, 100})}}, {"#555555"}},
      {"white added then cut", {{"a", allume({255, 0, 0, 255})}}, {"#ffd8d8"}},
      {"rainbow twice gives its three colours once",
       {{"a", allume({9, 9, 9, 0}, moteur::Effet::arcEnCiel)}, {"b", allume({9, 9, 9, 0}, moteur::Effet::multicolore)}},
       {"#ff0000", "#00c8ff", "#9600ff"}},
      {"five colours keep the first four by lamp id",
       {{"e", allume({5, 0, 0, 0})}, {"d", allume({4, 0, 0, 0})}, {"c", allume({3, 0, 0, 0})},
        {"b", allume({2, 0, 0, 0})}, {"a", allume({1, 0, 0, 0})}},
       {"#010000", "#020000", "#030000", "#040000"}},
      {"off, zero and NaN strengths show nothing",
       {{"a", eteinte}, {"b", allume({1, 1, 1, 0}, moteur::Effet::fixe, 0)},
        {"c", allume({1, 1, 1, 0}, moteur::Effet::fixe, std::nanf(""))}},
       {}},
  };
  for (const auto& c : cas) EXPECT_EQ(couleurs_ambiance(c.scene), c.attendu) << c.cas;
}

// The expected bytes spell out the format: each text ends with 0xff, and the eight-byte 1 has its
// lowest byte first. That literal needs its explicit length, or the string would stop at the first
// zero byte. Lamp names do not enter the hash.
TEST(EmpreinteSalle, OctetsHachesDansLOrdre) {
  const moteur::Ambiance a{"amb-1", "Soir", {{"l1", allume({0, 0, 0, 100})}}};
  const std::vector<lampes::LampeLue> lampes{{"l1", "Face", "par", 1, 1}, {"l2", "Dos", "par", 5, 1}};
  std::string attendu = std::string("amb-1\xff") + "Soir\xff" + std::string("\x01\0\0\0\0\0\0\0", 8) + "#555555\xff" +
                        "l1\xff" + "l2\xff";
  EXPECT_EQ(empreinte_salle({a}, lampes), hacher(attendu));
  // Without ambiances only the lamp ids count.
  EXPECT_EQ(empreinte_salle({}, lampes), hacher("l1\xffl2\xff"));
  // A change of scene that keeps the colour texts does not move it.
  moteur::Ambiance b = a;
  b.scene["l1"].force = 30;
  EXPECT_EQ(empreinte_salle({b}, lampes), empreinte_salle({a}, lampes));
  // The sum is 0x200000004, of which the low 32 bits remain: 4.
  EXPECT_EQ(numero_de_version(0x1'0000'0005ULL, 0xffffffffu), 4u);
}

}  // namespace
}  // namespace telecommande
