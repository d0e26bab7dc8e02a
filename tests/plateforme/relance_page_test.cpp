// After the page's process ended: reloaded, unless it ended three times within 60 s of the
// monotonic clock (the last end included); ends older than that no longer count.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <vector>

#include "plateforme/relance_page.h"

namespace {

using plateforme::FinsDePage;
using plateforme::InstantFin;
using plateforme::SuiteFinPage;
using std::chrono::milliseconds;

// The cast cuts any fraction of a millisecond, so 59.9 becomes 59900 ms, still short of the 60 s
// edge.
InstantFin a(double secondes) { return milliseconds(static_cast<long>(secondes * 1000)); }

TEST(RelancePage, LesFinsRecentesDecident) {
  struct Cas {
    std::vector<double> fins;  // seconds, oldest first
    SuiteFinPage suite;
  };
  // The rows ending at 59.9 and 60 fix the edge: a first end exactly 60 s old no longer counts,
  // which leaves two. In 0, 61, 62, 63 the last three lie within 2 s, so giving up is right
  // despite the old first end.
  const std::vector<Cas> cas = {
      {{0}, SuiteFinPage::recharger},
      {{0, 10}, SuiteFinPage::recharger},
      {{0, 10, 20}, SuiteFinPage::abandonner},
      {{5, 5, 5}, SuiteFinPage::abandonner},
      {{0, 30, 59.9}, SuiteFinPage::abandonner},
      {{0, 30, 60}, SuiteFinPage::recharger},
      {{0, 61, 62}, SuiteFinPage::recharger},
      {{0, 61, 62, 63}, SuiteFinPage::abandonner},
      {{0, 100, 200, 300, 400}, SuiteFinPage::recharger},
      {{1000, 1100}, SuiteFinPage::recharger},
  };
  for (const Cas& c : cas) {
    std::deque<InstantFin> fins;
    for (double f : c.fins) fins.push_back(a(f));
    EXPECT_EQ(plateforme::suite_fin_page(fins), c.suite) << ::testing::PrintToString(c.fins);
  }
}

TEST(RelancePage, LesFinsGardeesOublientLesAnciennes) {
  struct Pas {
    double quand;
    SuiteFinPage suite;
  };
  // At 230 only 200 and 230 still count, at 300 only 300 itself, at 320 two ends; at 330 the ends
  // 300, 320 and 330 make three.
  const std::vector<Pas> pas = {
      {0, SuiteFinPage::recharger},      {100, SuiteFinPage::recharger},
      {200, SuiteFinPage::recharger},    {230, SuiteFinPage::recharger},
      {300, SuiteFinPage::recharger},    {320, SuiteFinPage::recharger},
      {330, SuiteFinPage::abandonner},
  };
  // One object takes every step in time order, since each answer depends on the ends noted before.
  FinsDePage fins;
  for (const Pas& p : pas) EXPECT_EQ(fins.noter(a(p.quand)), p.suite) << p.quand;
}

}  // namespace
