// Piece acts that no evening names: a crash of an older version between writing a new piece's
// act and its evening left them behind. They go to the acts' trash at start, never deleted.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace soiree {

// The act ids of every piece of the evenings folder, or none when the folder is there but cannot
// be listed (a link to an absent disk) or an evening file there cannot be read or understood
// (its pieces cannot be told apart from orphans). No file is moved.
std::optional<std::set<std::string>> actes_des_soirees(const std::filesystem::path& dossier);

// Puts in the acts' trash (with their lanes files) the hand-made acts whose id begins with
// "morceau-" and that no evening names; nothing when the evenings cannot all be read. Answers
// the number of acts moved.
std::size_t ranger_morceaux_orphelins(const std::filesystem::path& dossier);

}  // namespace soiree
