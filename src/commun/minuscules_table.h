// The generated table behind `en_minuscules` (outils/table_minuscules.py): every code point
// whose lower-case form differs from itself, in increasing order, with that form (1 to 3
// code points, zeros after the last).
#pragma once
#include <cstddef>

namespace commun::detail {

struct MinusculeUnicode {
  char32_t point;
  char32_t forme[3];
};

extern const MinusculeUnicode table_minuscules[];
extern const std::size_t taille_table_minuscules;

}  // namespace commun::detail
