// Cleaning of names from the network, box-address rules, broadcast targets and the
// listening address from the environment.
#include <gtest/gtest.h>

#include "sortie/adresse_ipv4.h"
#include "sortie/texte_artnet.h"

using namespace sortie;

// Table-driven checks of pure functions: each test feeds literal text or addresses to one parser
// and compares the result, with no socket or shared state between tests. Parsed addresses then
// serve as inputs further down, where the PC's own optional address decides which box addresses
// are accepted and which broadcast targets come out. A failure in lire_ipv4 can therefore surface
// in the later tests too.
TEST(TexteArtnet, Nettoyage) {
  struct Cas { std::string entree, attendu; };
  const Cas cas[] = {
      {"  Noeud  ", "Noeud"},
      {std::string("Nom\0reste", 9), "Nom"},
      {"a\x01" "b\x1b[31mc", "ab[31mc"},               // control characters dropped
      {"\xE2\x80\xAE" "gnp.exe", "gnp.exe"},           // U+202E right-to-left override dropped
      {"x\xE2\x80\x8By\xEF\xBB\xBFz", "xyz"},           // zero-width space and BOM dropped
      {"\xE2\x81\xA6" "a\xE2\x81\xA9", "a"},           // isolates dropped
      {"Caf\xC3\xA9", "Café"},                          // valid UTF-8 kept
      {"Caf\xE9", "Café"},                              // not UTF-8: Latin-1
      {"\x85" "a\x9F", "a"},                            // Latin-1 C1 controls dropped
      {"\xC2\xA0" "a\xC2\xA0", "a"},                    // no-break spaces trimmed
      {std::string(45, 'a'), std::string(40, 'a')},
      {std::string(39, 'a') + "  bbb", std::string(39, 'a')},  // cut at 40, then trimmed
      {"\xED\xA0\x80", "\xC3\xAD"},  // a surrogate is not UTF-8: Latin-1, U+0080 dropped, U+00A0 trimmed
  };
  // The view is built from a std::string, so it carries the length: all 9 bytes of "Nom\0reste"
  // reach the function, and the result must stop at the NUL.
  for (const auto& c : cas) EXPECT_EQ(lire_reponse_artnet(std::string_view(c.entree)), c.attendu) << c.entree;
}

TEST(AdresseIpv4, Lecture) {
  EXPECT_EQ(lire_ipv4("192.168.1.30"), (Ipv4{{192, 168, 1, 30}}));
  EXPECT_EQ(lire_ipv4("0.0.0.0"), ipv4_nulle);
  // The parser itself tolerates no surrounding spaces, sign or leading zero; the box and
  // listening-address readers below do accept spaces around the address.
  for (const char* faux : {"192.168.1", "192.168.1.256", "1.2.3.4.5", "01.2.3.4", " 1.2.3.4", "1.2.3.4 ", "a.b.c.d",
                           "1..2.3", "", "+1.2.3.4", "1.2.3.0004"})
    EXPECT_FALSE(lire_ipv4(faux)) << faux;
  EXPECT_EQ(ecrire_ipv4(Ipv4{{255, 255, 255, 255}}), "255.255.255.255");
}

TEST(AdresseBoitier, Regles) {
  auto pc192 = lire_ipv4("192.168.1.20");
  auto pc2 = lire_ipv4("2.3.4.5");
  struct Cas { const char* texte; std::optional<Ipv4> pc; std::optional<RefusAdresse> refus; };
  const Cas cas[] = {
      {" 192.168.1.30 ", pc192, std::nullopt},
      {"192.168.1.0", pc192, std::nullopt},
      {"10.1.2.3", std::nullopt, std::nullopt},
      {"172.31.0.1", pc192, std::nullopt},
      {"169.254.3.4", pc192, std::nullopt},
      {"127.0.0.2", pc192, std::nullopt},
      {"192.168.1", pc192, RefusAdresse::Forme},
      {"224.0.0.1", pc192, RefusAdresse::PasUnBoitier},
      {"10.0.0.255", pc192, RefusAdresse::PasUnBoitier},
      {"0.0.0.0", pc192, RefusAdresse::PasUnBoitier},
      {"255.255.255.255", pc192, RefusAdresse::PasUnBoitier},
      {"8.8.8.8", pc192, RefusAdresse::HorsReseau},
      {"172.32.0.1", pc192, RefusAdresse::HorsReseau},
      {"2.0.0.7", pc192, RefusAdresse::HorsReseau},
      {"2.0.0.7", std::nullopt, RefusAdresse::HorsReseau},
      {"2.0.0.7", pc2, std::nullopt},
  };
  for (const auto& c : cas) {
    auto r = lire_adresse_boitier(c.texte, c.pc);
    if (c.refus) {
      // ASSERT leaves the test here on a mismatch, because std::get on the wrong alternative would
      // throw.
      ASSERT_TRUE(std::holds_alternative<RefusAdresse>(r)) << c.texte;
      EXPECT_EQ(std::get<RefusAdresse>(r), *c.refus) << c.texte;
    } else {
      EXPECT_TRUE(std::holds_alternative<Ipv4>(r)) << c.texte;
    }
  }
  EXPECT_EQ(phrase_refus_adresse(RefusAdresse::PasUnBoitier),
            "Cette adresse ne désigne pas un boîtier : il faut l'adresse du boîtier lui-même.");
}

TEST(AdresseBoitier, CiblesDeDiffusion) {
  // Joining the targets in order, each followed by a space, lets one string comparison check their
  // values, order and count.
  auto texte = [](std::optional<Ipv4> pc) {
    std::string s;
    for (auto& a : cibles_diffusion(pc)) s += ecrire_ipv4(a) + " ";
    return s;
  };
  EXPECT_EQ(texte(lire_ipv4("192.168.1.20")), "192.168.1.255 ");
  EXPECT_EQ(texte(lire_ipv4("2.3.4.5")), "2.3.4.255 2.255.255.255 ");
  // Here the 2.255.255.x broadcast and the one for all of 2.x are the same address, so it must
  // appear once.
  EXPECT_EQ(texte(lire_ipv4("2.255.255.9")), "2.255.255.255 ");
  EXPECT_EQ(texte(lire_ipv4("127.0.0.1")), "");
  EXPECT_EQ(texte(lire_ipv4("8.8.4.4")), "");
  EXPECT_EQ(texte(std::nullopt), "");
}

TEST(AdresseEcoute, DepuisLEnvironnement) {
  EXPECT_EQ(lire_adresse_ecoute(nullptr), ipv4_nulle);
  EXPECT_EQ(lire_adresse_ecoute(" 127.0.0.1 "), ipv4_boucle);
  EXPECT_EQ(lire_adresse_ecoute("10.0.0.5"), (Ipv4{{10, 0, 0, 5}}));
  // Unreadable text falls back to loopback, unlike a null pointer, which gives 0.0.0.0.
  EXPECT_EQ(lire_adresse_ecoute("machin"), ipv4_boucle);
  EXPECT_EQ(lire_adresse_ecoute("\xFF"), ipv4_nulle);  // not valid text: every interface
}
