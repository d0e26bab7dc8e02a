// The request reader over sources cut at every size: the buffer's seams must not change
// what is read, and the limiter never lets more than 32768 bytes be asked for.
#include <gtest/gtest.h>

#include <string>

#include "source_memoire.h"
#include "telecommande/lecture_requete.h"

namespace {

using telecommande::lire_requete;

using essai::SourceMemoire;

// The padding spans bytes 31 to 8200, so offset 8192 falls inside a header line, and the 9000-byte
// body crosses 16384. Pieces of 1, 2 and 7 bytes also split line ends and header names, while
// 100000 delivers everything in one read.
TEST(LectureRequete, LesCoupuresDesLecturesNeChangentRien) {
  const std::string corps(9000, 'c');
  const std::string requete = "POST /acte/aller?x=1 HTTP/1.1\r\n" + std::string(8170, ' ') +
                              "x-jeton: j\r\nContent-Length: 9000\r\n\r\n" + corps;
  for (std::size_t morceau : {1u, 2u, 7u, 4096u, 8191u, 8192u, 100000u}) {
    SourceMemoire source(requete, morceau);
    const auto lue = lire_requete(source);
    ASSERT_TRUE(lue.requete) << morceau;
    EXPECT_EQ(lue.requete->methode, "POST");
    EXPECT_EQ(lue.requete->chemin, "/acte/aller");
    EXPECT_EQ(lue.requete->parametres, "x=1");
    EXPECT_EQ(lue.requete->jeton, "j");
    EXPECT_EQ(lue.requete->corps, corps) << morceau;
    EXPECT_FALSE(lue.octets_non_lus) << morceau;
  }
}

// Each strict prefix is tried, from nothing up to "hell", once with a source that ends there and
// once with one that fails. Complete headers with a short body must not count as a request.
TEST(LectureRequete, UneSourceQuiEchoueOuSeTaitAvantLaFinEstIllisible) {
  const std::string entiere = "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello";
  for (bool echec : {false, true})
    for (std::size_t coupe = 0; coupe < entiere.size(); ++coupe) {
      SourceMemoire source(entiere.substr(0, coupe), 3, echec);
      EXPECT_FALSE(lire_requete(source).requete) << coupe << (echec ? " échec" : " fin");
    }
}

// The header never ends and the source could hand over everything at once, so the reader's own
// bound must stop it. The check is on bytes asked for, not bytes received.
TEST(LectureRequete, LeLimiteurNeDemandeJamaisPlusDe32768Octets) {
  SourceMemoire source("GET / HTTP/1.1\r\nx-a: " + std::string(100000, 'a'), 100000);
  EXPECT_FALSE(lire_requete(source).requete);
  EXPECT_LE(source.demandes(), telecommande::octets_requete_maximum);
}

// Without a Content-Length the body is empty; the second request is reported, not parsed.
TEST(LectureRequete, DesOctetsApresLaRequeteSontSignales) {
  SourceMemoire source("GET /un HTTP/1.1\r\n\r\nGET /deux HTTP/1.1\r\n\r\n", 1000);
  const auto lue = lire_requete(source);
  ASSERT_TRUE(lue.requete);
  EXPECT_EQ(lue.requete->chemin, "/un");
  EXPECT_TRUE(lue.octets_non_lus);
}

// One plus sign and leading zeros are accepted. One above UINT64_MAX gives no value instead of
// wrapping to 0.
TEST(LectureRequete, LongueurDuContenu) {
  const std::pair<const char*, std::optional<std::uint64_t>> cas[] = {
      {"0", 0},        {"+5", 5},         {"007", 7},          {"18446744073709551615", UINT64_MAX},
      {"", {}},        {"+", {}},         {"-5", {}},          {"5a", {}},
      {"++5", {}},     {"+-5", {}},       {" 5", {}},          {"18446744073709551616", {}},
  };
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(telecommande::lire_longueur_contenu(texte), attendu) << texte;
}

}  // namespace
