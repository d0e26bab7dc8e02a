// Start-up milestones on the standard error output, on request only.
#include "commun/jalons.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace commun {

// Writes start-up milestones as single lines on standard error; both forms of noter_jalon test the
// environment variable, and the one without an instant tests it first so that the clock is read
// only when output is wanted.
bool jalons_demandes() { return std::getenv("ORVANEL_JALONS") != nullptr; }

std::int64_t monotone_ns() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void noter_jalon(std::string_view nom, std::int64_t ns) {
  if (!jalons_demandes()) return;
  std::fprintf(stderr, "jalon %.*s %lld\n", static_cast<int>(nom.size()), nom.data(), static_cast<long long>(ns));
}

void noter_jalon(std::string_view nom) {
  if (jalons_demandes()) noter_jalon(nom, monotone_ns());
}

}  // namespace commun
