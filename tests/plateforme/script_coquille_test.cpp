// Events reach the page only as JSON string literals: no payload, however written, can end the
// literal and run as script; text that is not JSON or not UTF-8 is never sent. The page's script
// interface, run in WebKit's own JavaScript engine beside a host that answers when the test says,
// hands every event to the handlers the page has asked for, whenever the host answers.
#include "plateforme/script_coquille.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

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

// The script interface in a JavaScript context of its own, with a host whose answers wait for the
// test: `window.__appels` holds each call with its message and the functions that settle it.
class InterfacePage : public ::testing::Test {
 protected:
  InterfacePage() : js_(jsc_context_new()) {
    executer(R"(
      globalThis.window = globalThis;
      window.__appels = [];
      window.webkit = { messageHandlers: { coquille: { postMessage(m) {
        return new Promise((repondre, refuser) => window.__appels.push({ message: JSON.parse(m), repondre, refuser }));
      } } } };
      window.__recus = [];
      window.__echecs = [];)");
    executer(std::string(script_coquille()));
  }
  ~InterfacePage() override { g_object_unref(js_); }

  // Runs `code`; its value as text (the promises it settles have run their reactions).
  std::string executer(const std::string& code) {
    JSCValue* v = jsc_context_evaluate(js_, code.c_str(), static_cast<gssize>(code.size()));
    JSCException* e = jsc_context_get_exception(js_);
    EXPECT_EQ(e, nullptr) << (e != nullptr ? jsc_exception_get_message(e) : "") << "\n" << code;
    if (e != nullptr) jsc_context_clear_exception(js_);
    char* t = jsc_value_to_string(v);
    std::string texte = t != nullptr ? t : "";
    g_free(t);
    g_object_unref(v);
    return texte;
  }

  // The host hands the event to the page, as `script_evenement` writes it.
  void evenement(const char* nom, const char* charge) { executer(*script_evenement(nom, charge)); }

 private:
  JSCContext* js_;
};

// A subscription whose answer comes after the event (the page's process may run an event's script
// before the answers to its calls) still has the event; the promise gives the function that
// removes the handler; a subscription the host refuses leaves no handler.
TEST_F(InterfacePage, un_evenement_avant_la_reponse_de_l_hote_arrive) {
  executer(R"(window.__retirer = null;
    coquille.listen("telecommande", (e) => __recus.push(e.payload.valeur)).then((f) => { __retirer = f; });)");
  ASSERT_EQ(executer("JSON.stringify(__appels.map((a) => a.message))"),
            R"([{"nom":"plugin:event|listen","args":"{\"event\":\"telecommande\"}"}])");
  evenement("telecommande", R"({"quoi":"general","valeur":40.0})");
  EXPECT_EQ(executer("__recus.join()"), "40");
  executer("__appels[0].repondre('1');");
  EXPECT_EQ(executer("typeof __retirer"), "function");
  evenement("telecommande", R"({"quoi":"general","valeur":41.0})");
  executer("__retirer();");
  evenement("telecommande", R"({"quoi":"general","valeur":42.0})");
  EXPECT_EQ(executer("__recus.join()"), "40,41");

  executer(R"(coquille.listen("refusee", (e) => __recus.push(e.payload)).catch((e) => __echecs.push(e));)");
  evenement("refusee", "1");
  executer("__appels[1].refuser(new Error('only alphanumeric'));");
  evenement("refusee", "2");
  EXPECT_EQ(executer("__recus.join()"), "40,41,1");
  EXPECT_EQ(executer("__echecs.join()"), "only alphanumeric");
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
