// Clocks and UTC dates.
#include "commun/temps.h"

#include <chrono>
#include <cstdio>

namespace commun {

// Reads the system clock for Unix times and the steady clock for elapsed time, and turns Unix
// seconds into a UTC calendar date.
std::int64_t secondes_unix() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string date_utc(std::int64_t secondes) {
  using namespace std::chrono;
  // `floor` goes to the earlier day even before 1970: −1 gives 1969-12-31, where truncation would
  // give 1970-01-01.
  const sys_days jour{floor<days>(sys_seconds{seconds{secondes}})};
  const year_month_day ymd{jour};
  char texte[16];
  std::snprintf(texte, sizeof texte, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return texte;
}

std::string date_du_jour() { return date_utc(secondes_unix()); }

std::int64_t nanosecondes_unix() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

double secondes_monotones() {
  using namespace std::chrono;
  // The steady clock's origin is arbitrary, so only the difference between two readings means
  // something.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace commun
