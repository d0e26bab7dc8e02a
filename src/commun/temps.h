// Clocks and UTC dates: the wall clock in Unix seconds, the monotonic clock, and the
// day's date as the backups and copies name it.
#pragma once
#include <cstdint>
#include <string>

namespace commun {

// Whole seconds since 1970-01-01 UTC.
std::int64_t secondes_unix();

// Nanoseconds since 1970-01-01 UTC on the real-time clock, the one file times are taken from.
std::int64_t nanosecondes_unix();

// A UTC date as YYYY-MM-DD for the given Unix seconds.
std::string date_utc(std::int64_t secondes);

// Today's UTC date as YYYY-MM-DD.
std::string date_du_jour();

// Seconds on the monotonic clock, as a 64-bit real.
double secondes_monotones();

}  // namespace commun
