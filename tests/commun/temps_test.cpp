/*
 * Checks that commun::date_utc turns seconds since 1970 into a UTC date, rounding down: -1 gives
 * 1969-12-31.
 */
#include "commun/temps.h"

#include <gtest/gtest.h>

TEST(Temps, DateUtcEcritAnneeMoisJour) {
  struct Cas { std::int64_t secondes; const char* date; };
  const Cas cas[] = {
      {0, "1970-01-01"},
      {86399, "1970-01-01"},
      {86400, "1970-01-02"},
      {951782400, "2000-02-29"},
      {1797206400, "2026-12-14"},
      {-1, "1969-12-31"},
  };
  for (const auto& c : cas) EXPECT_EQ(commun::date_utc(c.secondes), c.date) << c.secondes;
}
