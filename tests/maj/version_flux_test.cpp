// Versions in release order, and the release a feed answer offers to the running 0.14.5.
#include <gtest/gtest.h>

#include <string>

#include "maj/erreur_maj.h"
#include "maj/flux_maj.h"
#include "maj/version_semantique.h"

namespace maj {
namespace {

// Throws on an unreadable text, so a mistyped literal stops the test that used it. The constant
// courante is also built through it before the tests run, and a throw at that point would end the
// program.
Version v(std::string_view t) {
  auto lue = lire_version(t);
  if (!lue) throw std::runtime_error("version illisible " + std::string(t));
  return *lue;
}

TEST(Version, ordre_des_publications) {
  // Each line: a version strictly below the next one.
  const char* ordre[] = {"0.9.99",          "0.14.4",        "0.14.5-alpha",   "0.14.5-alpha.1",
                         "0.14.5-alpha.beta", "0.14.5-beta",   "0.14.5-beta.2",  "0.14.5-beta.11",
                         "0.14.5-rc.1",     "0.14.5",        "0.14.5+build.1", "0.14.5+build.2",
                         "0.14.6",          "0.15.0-beta.1", "0.15.0",         "1.0.0",
                         "10.0.0",          "18446744073709551615.0.0"};
  // Covers the 17 neighbouring pairs of the 18 versions. beta.2 before beta.11 requires numeric
  // parts to compare as numbers, and the build part counts too: 0.14.5 < 0.14.5+build.1 <
  // 0.14.5+build.2.
  for (std::size_t i = 0; i + 1 < std::size(ordre); ++i) {
    EXPECT_LT(v(ordre[i]), v(ordre[i + 1])) << ordre[i] << " < " << ordre[i + 1];
    // The reverse comparison catches an operator that answers true in both directions.
    EXPECT_FALSE(v(ordre[i + 1]) < v(ordre[i])) << ordre[i + 1];
  }
}

TEST(Version, lecture) {
  EXPECT_EQ(v("v0.15.0").texte(), "0.15.0");
  // Repeated lowercase v prefixes are dropped and the rest comes back unchanged; an uppercase V is
  // refused below.
  EXPECT_EQ(v("vv1.2.3-rc.1+x.7").texte(), "1.2.3-rc.1+x.7");
  EXPECT_EQ(v("v0.15.0"), v("0.15.0"));
  // 18446744073709551616 is one above the largest unsigned 64-bit value and must be refused, not
  // wrapped to 0; the value just below it is accepted in the ordering test.
  for (const char* mauvaise : {"", "v", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.3-a..b",
                               "1.2.3-é", " 1.2.3", "1.2.x", "18446744073709551616.0.0", "V1.2.3"})
    EXPECT_FALSE(lire_version(mauvaise)) << mauvaise;
  EXPECT_TRUE(lire_version("1.2.3+001"));  // leading zeros are fine in the build part
}

const Version courante = v("0.14.5");

// reste lands between the closing brace of platforms and the last brace of the body, so it must
// start with a comma to keep the JSON valid. The version is pasted in without escaping.
std::string flux(std::string_view version, std::string_view reste = "") {
  return std::string(R"({"version":")") + std::string(version) + R"(","platforms":{"linux-x86_64":)"
         R"({"url":"https://exemple.test/p.tar.xz","signature":"c2ln"}})" + std::string(reste) + "}";
}

TEST(Flux, versions_offertes_ou_non) {
  // A version that is not offered gives an empty result, not an exception. v0.14.5 equals the
  // running version once its prefix is dropped.
  for (const char* egale_ou_plus_basse : {"0.14.5", "0.14.4", "0.14.5-rc.1", "v0.14.5"})
    EXPECT_FALSE(lire_flux(200, flux(egale_ou_plus_basse), courante)) << egale_ou_plus_basse;
  // 0.14.5+autre is offered because a build part ranks above the same version without one.
  for (const char* plus_haute : {"0.15.0-beta.1", "v0.15.0", "0.14.6", "0.14.5+autre"}) {
    const auto p = lire_flux(200, flux(plus_haute), courante);
    ASSERT_TRUE(p) << plus_haute;
    EXPECT_EQ(p->adresse, "https://exemple.test/p.tar.xz");
    EXPECT_EQ(p->signature, "c2ln");
  }
  // allowDowngrades: any other version.
  EXPECT_TRUE(lire_flux(200, flux("0.14.4"), courante, true));
  // The fourth argument lets a lower version through, but an equal one is still not offered.
  EXPECT_FALSE(lire_flux(200, flux("0.14.5"), courante, true));
}

TEST(Flux, notes_et_date) {
  // In the raw string \n is two characters, a JSON escape that the reader must turn into a line
  // feed.
  const auto p = lire_flux(200, flux("0.15.0", R"(,"notes":"  Du neuf\n","pub_date":"2025-01-02T03:04:05Z")"), courante);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->notes, "  Du neuf\n");
  EXPECT_EQ(notes_a_montrer(p->notes), "  Du neuf\n");
  EXPECT_EQ(p->date, "2025-01-02T03:04:05Z");
  EXPECT_EQ(notes_a_montrer(std::string(" \n\t\r\n ")), std::nullopt);
  // Blanks beyond ASCII are blanks too; text among them is answered untrimmed.
  EXPECT_EQ(notes_a_montrer(std::string("\u00a0\u3000\u2028 \u202f")), std::nullopt);
  EXPECT_EQ(notes_a_montrer(std::string("\u00a0Nouveau\u3000")), "\u00a0Nouveau\u3000");
  EXPECT_EQ(notes_a_montrer(std::string()), std::nullopt);
  // Missing, empty and blank notes share one answer, so a caller has a single case to handle.
  EXPECT_EQ(notes_a_montrer(std::nullopt), std::nullopt);
}

TEST(Flux, paquet_unique_au_premier_niveau) {
  const auto p = lire_flux(200, R"({"version":"1.0.0","url":"https://a.test/x","signature":"s"})", courante);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->adresse, "https://a.test/x");
  EXPECT_EQ(p->signature, "s");
}

TEST(Flux, statuts) {
  // An empty body is accepted with 204, while the same body with 200 is refused in flux_refuses.
  EXPECT_FALSE(lire_flux(204, "", courante));
  EXPECT_TRUE(lire_flux(203, flux("1.0.0"), courante));
  // The body is a valid newer release, so the status alone causes the throw.
  for (long statut : {100L, 301L, 404L, 500L}) EXPECT_THROW(lire_flux(statut, flux("1.0.0"), courante), ErreurMaj) << statut;
}

TEST(Flux, flux_refuses) {
  const char* refuses[] = {
      "",
      "<html>erreur</html>",
      "[]",
      R"({"notes":"sans version"})",
      R"({"version":15})",
      R"({"version":"quinze"})",
      R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://a/b","signature":"s"}}})",
      R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://a/b"}}})",
      R"({"version":"1.0.0","platforms":{"linux-x86_64":{"signature":"s"}}})",
      R"({"version":"1.0.0"})",
      R"({"version":"1.0.0","url":"https://a/b","signature":"s","notes":7})",
      R"({"version":"1.0.0","platforms":[]})",
  };
  // One wrong optional field refuses the whole answer: notes given as 7 throws although the
  // version and the package are readable.
  for (const char* corps : refuses) EXPECT_THROW(lire_flux(200, corps, courante), ErreurMaj) << corps;
  // A release that is not offered needs no package for this platform.
  EXPECT_FALSE(lire_flux(200, R"({"version":"0.14.5"})", courante));
}

}  // namespace
}  // namespace maj
