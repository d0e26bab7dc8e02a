// Reload or give up after the page's process ended.
#include "plateforme/relance_page.h"

#include <algorithm>

namespace plateforme {

// Counts the ends less than 60 s older than the last: ends at 0, 30 and 59 s make 3 and give up,
// while at 0, 30 and 60 s the first no longer counts and the page is reloaded.
SuiteFinPage suite_fin_page(const std::deque<InstantFin>& fins) {
  if (fins.empty()) return SuiteFinPage::recharger;
  const InstantFin derniere = fins.back();
  const auto recentes = std::count_if(fins.begin(), fins.end(),
                                      [&](InstantFin f) { return derniere - f < duree_des_fins; });
  return recentes >= fins_avant_abandon ? SuiteFinPage::abandonner : SuiteFinPage::recharger;
}

SuiteFinPage FinsDePage::noter(InstantFin quand) {
  // Added before the trimming, so front() exists and the loop stops at the latest on `quand`
  // itself, whose age is 0.
  fins_.push_back(quand);
  while (quand - fins_.front() >= duree_des_fins) fins_.pop_front();
  return suite_fin_page(fins_);
}

}  // namespace plateforme
