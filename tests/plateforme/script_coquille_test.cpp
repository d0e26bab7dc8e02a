// Events reach the page only as JSON string literals: no payload, however written, can end the
// literal and run as script; text that is not JSON or not UTF-8 is never sent.
#include "plateforme/script_coquille.h"

#include <gtest/gtest.h>

#include <string>

#include "plateforme/schema.h"

namespace plateforme {
namespace {

TEST(ScriptEvenement, forme_exacte) {
  EXPECT_EQ(script_evenement("fermeture-demandee", "null"),
            R"(window.__coquille && window.__coquille.recevoir("fermeture-demandee", "null");)");
  EXPECT_EQ(script_evenement("soiree", R"({"id":"soiree-1","nom":"L’été"})"),
            R"(window.__coquille && window.__coquille.recevoir("soiree", "{\"id\":\"soiree-1\",\"nom\":\"L\u2019\u00e9t\u00e9\"}");)");
}

TEST(ScriptEvenement, rien_ne_sort_de_la_chaine) {
  const struct {
    const char* evenement;
    const char* charge;
  } cas[] = {
      {"x\"); alert(1); (\"", "null"},
      {"x", R"("\"); alert(1); (\"")"},
      {"x", "\"</script><script>alert(1)</script>\""},
      {"x", "\"\u2028\u2029\""},
      {"x\n", "[1,\n2]"},
  };
  for (const auto& c : cas) {
    const std::optional<std::string> s = script_evenement(c.evenement, c.charge);
    ASSERT_TRUE(s) << c.charge;
    // Only ASCII, with no raw line break, and exactly the two string literals of the call.
    for (unsigned char ch : *s) {
      EXPECT_LT(ch, 0x80) << *s;
      EXPECT_NE(ch, '\n') << *s;
    }
    const std::string debut = "window.__coquille && window.__coquille.recevoir(\"";
    ASSERT_TRUE(s->starts_with(debut)) << *s;
    EXPECT_TRUE(s->ends_with("\");")) << *s;
  }
}

TEST(ScriptEvenement, refuse_ce_qui_n_est_pas_du_json) {
  EXPECT_FALSE(script_evenement("x", ""));
  EXPECT_FALSE(script_evenement("x", "alert(1)"));
  EXPECT_FALSE(script_evenement("x", "{\"a\":1"));
  EXPECT_FALSE(script_evenement("x", "\"\xff\""));
  EXPECT_FALSE(script_evenement("\xc3", "null"));
}

TEST(PageDuProgramme, seules_les_pages_du_programme) {
  for (const char* a : {"orvanel://localhost", "orvanel://localhost/", "orvanel://localhost/index.html",
                        "orvanel://localhost/a/b?c#d", "orvanel://localhost?x"})
    EXPECT_TRUE(est_page_du_programme(a)) << a;
  for (const char* a : {"orvanel://localhost.example/", "orvanel://localhost:8080/", "orvanel://autre/",
                        "http://localhost/", "https://orvanel://localhost/", "file:///index.html",
                        "about:blank", "data:text/html,x", "", "orvanel:/localhost/"})
    EXPECT_FALSE(est_page_du_programme(a)) << a;
}

}  // namespace
}  // namespace plateforme
