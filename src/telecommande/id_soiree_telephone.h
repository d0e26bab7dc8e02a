// How a phone names an evening to open: "soiree:" then the evening id, optionally followed by
// ":" and the rank of the piece to start from.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace telecommande {

inline constexpr std::string_view kPrefixeSoiree = "soiree:";

struct SoireeDemandee {
  std::string id;
  std::optional<std::uint64_t> rang;  // none: start from the first playable piece
};

// The evening named by `id`, or none when `id` does not begin with "soiree:" (an act id).
// After the prefix, the text up to the first ":" is the evening id when what follows it is a
// whole number (decimal digits, an optional leading "+", within 64 bits); otherwise the whole
// rest, colons included, is the evening id.
std::optional<SoireeDemandee> lire_soiree_demandee(std::string_view id);

}  // namespace telecommande
