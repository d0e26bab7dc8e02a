// Semantic versions as releases are compared: major, minor and patch as numbers, then the
// pre-release part (a version without one ranks above the same version with one), then the
// build part as the last tie-break.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace maj {

struct Version {
  std::uint64_t majeur = 0, mineur = 0, correctif = 0;
  std::vector<std::string> pre_version;   // the dot-separated identifiers after "-"
  std::vector<std::string> construction;  // the dot-separated identifiers after "+"

  // The version written back in its normal form ("0.15.0-beta.1+abc"), without any "v".
  std::string texte() const;
};

// Reads "MAJOR.MINOR.PATCH[-pre][+build]", any leading letters "v" dropped. Numbers have no
// leading zero and fit 64 bits; identifiers are non-empty runs of [0-9A-Za-z-], numeric
// pre-release identifiers without a leading zero. Anything else gives nothing.
std::optional<Version> lire_version(std::string_view texte);

// Pre-release and build identifiers: numeric ones as numbers, below alphanumeric ones, which
// compare as ASCII text; a shorter list that is a prefix of the other ranks below it.
std::strong_ordering comparer(const Version& a, const Version& b);

inline bool operator<(const Version& a, const Version& b) { return comparer(a, b) < 0; }
inline bool operator==(const Version& a, const Version& b) { return comparer(a, b) == 0; }

}  // namespace maj
