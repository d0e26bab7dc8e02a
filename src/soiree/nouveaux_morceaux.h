// What adding music to an evening decides before anything is written: a piece's title from
// its music's file name, and where the new pieces go in the list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace soiree {

// The extension (1 to 5 ASCII letters or digits after a "." that is not the first character)
// cut off, "_" as spaces, white space runs as one space and none at the ends, a leading track
// number of 1 to 3 digits followed by "-" or "." dropped when something follows it, cut to 60
// characters and trimmed; the file name's first 60 characters when nothing is left.
std::string titre_de_musique(std::string_view nom);

// Where new pieces go among `n`: at the end for none, first for a negative `apres`, else just
// after piece `apres` (at most the end). Computed without overflow for any `apres`.
std::size_t index_d_insertion(std::optional<std::int64_t> apres, std::size_t n);

}  // namespace soiree
