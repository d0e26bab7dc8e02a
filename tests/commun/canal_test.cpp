// The channels between threads: order kept per sender, timed receive, closing on both sides,
// one-answer channels with their three outcomes, and many senders at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "commun/canal.h"

using namespace commun;
using namespace std::chrono_literals;

// Where closing is tested, the lifetime of the ends drives it: an end is moved into a local of an
// inner block and dies at the brace. Outcomes come back as a Reception, the value through the
// reference passed in.
TEST(Canal, OrdreEtDelai) {
  auto [e, r] = canal<int>();
  int v = 0;
  EXPECT_EQ(r.recevoir_avant(v, std::chrono::steady_clock::now() + 5ms), Reception::delai);
  EXPECT_TRUE(e.envoyer(1));
  EXPECT_TRUE(e.envoyer(2));
  EXPECT_EQ(r.recevoir(v), Reception::recu);
  EXPECT_EQ(v, 1);
  // The deadline is already reached here, yet a value that waits must win over delai.
  EXPECT_EQ(r.recevoir_avant(v, std::chrono::steady_clock::now()), Reception::recu);
  EXPECT_EQ(v, 2);
}

TEST(Canal, FermetureDesDeuxCotes) {
  auto [e, r] = canal<std::string>();
  {
    // This copy is gone before the first receive, so its value must outlive it.
    Emetteur<std::string> copie = e;
    EXPECT_TRUE(copie.envoyer("a"));
  }
  { auto fin = std::move(e); }  // the last sender gone: the values left first, then closed
  std::string v;
  EXPECT_EQ(r.recevoir(v), Reception::recu);
  EXPECT_EQ(v, "a");
  EXPECT_EQ(r.recevoir(v), Reception::ferme);
  // With a second still to run, a closed channel must answer ferme, not delai.
  EXPECT_EQ(r.recevoir_avant(v, std::chrono::steady_clock::now() + 1s), Reception::ferme);

  auto [e2, r2] = canal<int>();
  { auto fin = std::move(r2); }
  EXPECT_FALSE(e2.envoyer(3));
}

TEST(Canal, PlusieursEmetteursEnMemeTemps) {
  auto [e, r] = canal<std::pair<int, int>>();
  constexpr int fils = 8, n = 5000;
  std::vector<std::thread> t;
  for (int f = 0; f < fils; ++f)
    t.emplace_back([f, e = e] {
      for (int i = 0; i < n; ++i) e.envoyer({f, i});
    });
  // Numbers start at 0, so -1 makes the first one expected -1 + 1 = 0.
  std::vector<int> dernier(fils, -1);
  // Counts to 8 * 5000 = 40000 receives rather than waiting for ferme: e lives on in this scope,
  // which keeps the channel open.
  for (int k = 0; k < fils * n; ++k) {
    std::pair<int, int> v;
    ASSERT_EQ(r.recevoir_avant(v, std::chrono::steady_clock::now() + 10s), Reception::recu);
    EXPECT_EQ(v.second, dernier[v.first] + 1);  // each sender's order kept
    dernier[v.first] = v.second;
  }
  for (auto& x : t) x.join();
}

TEST(Canal, ReponseUnique) {
  {
    auto [envoi, attente] = reponse_unique<int>();
    int v = 0;
    EXPECT_EQ(attente.attendre_jusqu_a(v, std::chrono::steady_clock::now() + 5ms), Reception::delai);
    std::thread t([envoi = std::move(envoi)]() mutable { envoi.repondre(7); });
    // The earlier wait that ended in delai must not use up the channel.
    EXPECT_EQ(attente.attendre_jusqu_a(v, std::chrono::steady_clock::now() + 10s), Reception::recu);
    EXPECT_EQ(v, 7);
    t.join();
  }
  {
    auto [envoi, attente] = reponse_unique<int>();
    { auto fin = std::move(envoi); }  // dropped unanswered
    int v = 0;
    EXPECT_EQ(attente.attendre_jusqu_a(v, std::chrono::steady_clock::now() + 10s), Reception::ferme);
  }
  {
    auto [envoi, attente] = reponse_unique<int>();
    { auto fin = std::move(attente); }
    envoi.repondre(1);  // nobody waits: dropped
  }
}
