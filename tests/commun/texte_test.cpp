/*
 * Checks two UTF-8 helpers: couper_texte, which trims white space and keeps the first n
 * characters, and utf8_valide, which accepts well-formed byte sequences alone.
 */
#include <gtest/gtest.h>

#include "commun/texte.h"

TEST(Texte, CouperTexteEnleveLesEspacesPuisGardeNCaracteres) {
  struct Cas {
    std::string texte;
    std::size_t n;
    std::string attendu;
  };
  // Trimming comes before cutting, so a space that ends up last after the cut stays, as in "été ".
  // The limit counts characters, not bytes: with n = 2, two four-byte characters are kept whole.
  const Cas cas[] = {
      {"  Lyre  ", 40, "Lyre"},
      {"\t\n\r\v\f Lyre\n", 40, "Lyre"},
      {"\xC2\xA0\xE2\x80\xAF\xE3\x80\x80Lyre\xE2\x80\xA8\xC2\x85", 40, "Lyre"},  // no-break, ideographic, line separator, NEL
      {"\xE2\x80\x8BLyre", 40, "\xE2\x80\x8BLyre"},  // a zero-width space is not white space
      {"été à Noël", 4, "été "},
      {"  été à Noël", 3, "été"},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80x", 2, "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"abc", 0, ""},
      {"   ", 5, ""},
      {"", 5, ""},
      {"a b c", 3, "a b"},
      {" \xFF" "a ", 5, "\xFF" "a"},  // a stray byte is kept as one character
  };
  for (const auto& c : cas) EXPECT_EQ(commun::couper_texte(c.texte, c.n), c.attendu) << c.texte;
}

TEST(Texte, Utf8Valide) {
  struct Cas {
    std::string octets;
    bool valide;
  };
  // The NUL case gives its length explicitly, since the literal alone would make an empty string.
  const Cas cas[] = {
      {"", true},
      {"abc", true},
      {"\xC3\xA9", true},
      {"\xE2\x82\xAC", true},
      {"\xF4\x8F\xBF\xBF", true},
      {std::string("\0", 1), true},
      {"\xC3", false},           // cut
      {"\xC0\xAF", false},       // overlong
      {"\xE0\x80\xAF", false},   // overlong
      {"\xED\xA0\x80", false},   // surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\x80", false},
      {"\xFF", false},
      {"\xE2\x82", false},
  };
  for (const auto& c : cas) EXPECT_EQ(commun::utf8_valide(c.octets), c.valide) << c.octets;
}
