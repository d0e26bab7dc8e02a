/*
 * Checks the in-memory rules that clean up lanes, blocks and markers, with no file involved. Small
 * builders make the lanes, the normalising functions change them in place, and the tests compare
 * what remains. The size check is separate: it returns a message and leaves the lanes to the
 * caller.
 */
#include <gtest/gtest.h>

#include <limits>

#include "spectacle/repere.h"
#include "spectacle/voie.h"

using namespace spectacle;

namespace {

Bloc bloc(double debut, double duree, std::string id = "") {
  Bloc b;
  b.id = std::move(id);
  b.debut = debut;
  b.duree = duree;
  return b;
}

// The default lamp matters: normalising removes a lane without lamps, and its blocks with it.
Voie voie(std::vector<Bloc> blocs, std::string id = "v", std::vector<std::string> lampes = {"l1"}) {
  Voie v;
  v.id = std::move(id);
  v.lampes = std::move(lampes);
  v.blocs = std::move(blocs);
  return v;
}

}  // namespace

TEST(Voies, ChevauchementsEtEcarts) {
  struct Cas {
    const char* nom;
    std::vector<Bloc> blocs;
    std::vector<double> attendu;
  };
  // Expected values are the durations left. With blocks at 10 and 15.02, the first grows from 5 to
  // 5.02 to meet the next; at 15.03 the gap stays. A cut from 10 to 10.04 leaves 0.04, under the
  // minimum, so that block goes.
  const Cas cas[] = {
      {"same start: the first goes", {bloc(10, 5, "a"), bloc(10, 3, "b")}, {3}},
      {"cut at the next start", {bloc(10, 5), bloc(12, 1)}, {2, 1}},
      {"gap of 0.02 closed", {bloc(10, 5), bloc(15.02, 1)}, {5.02, 1}},
      {"gap of 0.03 kept", {bloc(10, 5), bloc(15.03, 1)}, {5, 1}},
      {"cut under 0.05 removed", {bloc(10, 1), bloc(10.04, 1)}, {1}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    std::vector<Voie> v{voie(c.blocs)};
    normaliser_voies(v);
    ASSERT_EQ(v.size(), 1u);
    ASSERT_EQ(v[0].blocs.size(), c.attendu.size());
    for (std::size_t i = 0; i < c.attendu.size(); ++i) EXPECT_NEAR(v[0].blocs[i].duree, c.attendu[i], 1e-12);
  }
}

TEST(Voies, BornesNomsEtIdentifiants) {
  Bloc a = bloc(-3, 0.01, "b-1");
  a.arrivee = 40;
  a.depart = 5;
  Bloc b = bloc(100000, 10, "b-1");
  Bloc c = bloc(1.23456, 10);
  c.arrivee = 3;
  c.depart = 9;
  c.boutons = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "1", "12", "13"};
  Bloc nan = bloc(std::numeric_limits<double>::quiet_NaN(), 1);
  // The NaN block and the lane without lamps disappear, while the lane with a lamp but no blocks
  // stays.
  std::vector<Voie> v{voie({a, nan}, "x", {"a", "a", ""}), voie({c}, "x"), voie({b}, ""), voie({bloc(50, 1, "b-2")}, "x"),
                      voie({}, "vide"), voie({bloc(1, 1)}, "sans", {})};
  v[4].muette = true;
  normaliser_voies(v);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].lampes, (std::vector<std::string>{"a"}));
  EXPECT_EQ(v[0].blocs.size(), 1u);
  EXPECT_EQ(v[0].blocs[0].debut, 0.0);
  EXPECT_EQ(v[0].blocs[0].duree, 0.05);
  // Fades must fit in the block: the fade in is capped first, and the fade out gets what is left.
  // Here 40 becomes 0.05 and 5 becomes 0; in the next lane, 10 seconds less 3 leaves 7 of the 9
  // asked.
  EXPECT_EQ(v[0].blocs[0].arrivee, 0.05);
  EXPECT_EQ(v[0].blocs[0].depart, 0.0);
  EXPECT_EQ(v[1].id, "x-2");
  EXPECT_EQ(v[1].blocs[0].debut, 1.235);
  EXPECT_EQ(v[1].blocs[0].depart, 7.0);
  EXPECT_EQ(v[1].blocs[0].boutons.size(), 12u);
  // The repeated "1" is dropped before the limit of 12 applies, so "12" still fits and "13" does
  // not.
  EXPECT_EQ(v[1].blocs[0].boutons.back(), "12");
  EXPECT_EQ(v[2].id, "v-l1");
  EXPECT_EQ(v[2].blocs[0].debut, 86400.0);
  EXPECT_EQ(v[3].id, "x-3");
  // Block ids: the empty one and the repeated b-1 get numbers no block of the act holds.
  EXPECT_EQ(v[0].blocs[0].id, "b-1");
  EXPECT_EQ(v[1].blocs[0].id, "b-3");
  EXPECT_EQ(v[2].blocs[0].id, "b-4");
  EXPECT_EQ(v[3].blocs[0].id, "b-2");
  EXPECT_TRUE(v[4].muette);
}

TEST(Voies, Tailles) {
  std::vector<Voie> v(64, voie({bloc(0, 1)}));
  EXPECT_FALSE(verifier_taille_voies(v).has_value());
  v.push_back(voie({}));
  // Both limits are now passed, with 65 lanes and over 4,000 blocks, and the lane message comes
  // first. Removing the last lane leaves the block message.
  for (int i = 0; i < 4001; ++i) v[0].blocs.push_back(bloc(i, 1));
  EXPECT_EQ(verifier_taille_voies(v), "Trop de pistes dans cet acte (64 au plus).");
  v.pop_back();
  EXPECT_EQ(verifier_taille_voies(v), "Trop de blocs dans cet acte (4 000 au plus).");
}

TEST(Reperes, Nettoyage) {
  // Five markers become three: the infinite time is dropped, and the two at 5 leave one, whose
  // fade of 40 is capped at 30.
  std::vector<Repere> r{{5, "b", {}, 40}, {-1, "a", {}, -2}, {std::numeric_limits<double>::infinity(), "x", {}, 0},
                        {5, "c", {}, std::numeric_limits<double>::quiet_NaN()}, {-0.0, "z", {}, 1}};
  normaliser_reperes(r);
  ASSERT_EQ(r.size(), 3u);
  // −0.0 is not negative and sorts before the +0.0 that −1 became.
  EXPECT_EQ(r[0].nom, "z");
  EXPECT_EQ(r[1].nom, "a");
  EXPECT_EQ(r[1].t, 0.0);
  EXPECT_EQ(r[1].fondu, 0.0);
  EXPECT_EQ(r[2].fondu, 30.0);
}
