// Start-up milestones for the start benchmark: when the environment variable ORVANEL_JALONS is
// set, each milestone is written on the standard error output as one line
// "jalon <name> <CLOCK_MONOTONIC nanoseconds>"; otherwise nothing is written.
#pragma once
#include <cstdint>
#include <string_view>

namespace commun {

// Whether ORVANEL_JALONS is set (read anew each time: milestones are few).
bool jalons_demandes();

// The milestone `nom`, now.
void noter_jalon(std::string_view nom);

// The milestone `nom` at an instant measured elsewhere (nanoseconds of CLOCK_MONOTONIC).
void noter_jalon(std::string_view nom, std::int64_t monotone_ns);

// Nanoseconds of CLOCK_MONOTONIC now.
std::int64_t monotone_ns();

}  // namespace commun
