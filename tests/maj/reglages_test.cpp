// The updater's settings: the built-in entry, and the rules that refuse an entry at start.
#include <gtest/gtest.h>

#include "commun/json/valeur.h"
#include "config/greffons.h"
#include "maj/erreur_maj.h"
#include "maj/reglages_maj.h"

namespace maj {
namespace {

ReglagesMaj lire(std::string_view texte) { return lire_reglages_maj(texte); }

TEST(Greffons, une_seule_entree_updater_dans_l_ordre) {
  const config::ReglagesGreffons g = config::reglages_greffons();
  EXPECT_EQ(g.size(), 1u);
  EXPECT_TRUE(g.contains("updater"));
  for (const char* autre : {"opener", "dialog", "single-instance"}) EXPECT_FALSE(g.contains(autre)) << autre;
  const json::Valeur u = json::analyser(g.at("updater"));
  ASSERT_EQ(u.membres.size(), 3u);
  EXPECT_EQ(u.membres[0].cle, "endpoints");
  EXPECT_EQ(u.membres[1].cle, "pubkey");
  EXPECT_EQ(u.membres[2].cle, "windows");
  EXPECT_NO_THROW(lire_reglages_maj(g.at("updater")));  // the built-in values are never refused
}

TEST(Greffons, entree_depuis_les_valeurs_de_construction) {
  const ReglagesMaj r = lire_reglages_maj(config::entree_actualiseur("https://a.test/f.json  https://b.test/g.json", "Q0xF"));
  EXPECT_EQ(r.adresses, (std::vector<std::string>{"https://a.test/f.json", "https://b.test/g.json"}));
  EXPECT_EQ(r.cle_publique, "Q0xF");
  EXPECT_EQ(r.mode, ModeInstallation::passive);
  EXPECT_TRUE(lire_reglages_maj(config::entree_actualiseur("", "")).adresses.empty());
}

TEST(ReglagesMaj, valeurs_lues_et_defauts) {
  const ReglagesMaj r = lire(R"({"pubkey":"K","inconnue":1,"windows":{"installMode":"quiet"},"allowDowngrades":true})");
  EXPECT_TRUE(r.adresses.empty());
  EXPECT_EQ(r.cle_publique, "K");
  EXPECT_EQ(r.mode, ModeInstallation::quiet);
  EXPECT_TRUE(r.retour_arriere);
  EXPECT_FALSE(r.transport_non_sur || r.certificats_non_verifies || r.hotes_non_verifies || r.version_signee);
  EXPECT_NO_THROW(lire(R"({"pubkey":"K","endpoints":["HTTPS://a.test/f"]})"));  // schemes know no case
  // Insecure transport on: an http address passes the settings.
  EXPECT_NO_THROW(lire(R"({"pubkey":"K","endpoints":["http://a"],"dangerousInsecureTransportProtocol":true})"));
}

TEST(ReglagesMaj, entrees_refusees) {
  const char* refusees[] = {
      R"({"endpoints":["https://a.test/f"]})",                         // no pubkey
      R"({"pubkey":"K","endpoints":["http://a.test/f"]})",            // http
      R"({"pubkey":"K","endpoints":["https://a","ftp://b"]})",        // the second one
      R"({"pubkey":"K","endpoints":["https:/a"]})",
      R"({"pubkey":"K","pubkey":"L"})",                               // a key given twice
      R"({"pubkey":"K","endpoints":"https://a"})",                    // not a list
      R"({"pubkey":"K","allowDowngrades":"oui"})",                    // not a switch
      R"({"pubkey":"K","windows":{"installMode":"silencieux"}})",     // unknown mode
      R"({"pubkey":7})",
      R"("updater")",
  };
  for (const char* e : refusees) EXPECT_THROW(lire(e), ErreurMaj) << e;
}

}  // namespace
}  // namespace maj
