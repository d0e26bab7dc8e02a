#include "commun/utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, RemplaceChaquePartieInvalideParUnSeulCaractere) {
  struct Cas { std::string_view octets; std::string_view texte; };
  const Cas cas[] = {
      {"", ""},
      {"/home/zoé/Données", "/home/zoé/Données"},
      {"\xF0\x9F\x8E\xB5 note", "\xF0\x9F\x8E\xB5 note"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},                    // a byte that never starts anything
      {"a\xE9t\xE9", "a\xEF\xBF\xBDt\xEF\xBF\xBD"},          // Latin-1 accents
      {"\xE2\x82", "\xEF\xBF\xBD"},                          // a cut sequence: one replacement
      {"\xE2\x82" "x", "\xEF\xBF\xBD" "x"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // overlong form: two bytes, two
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xF0\x9F\x8E", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cas) EXPECT_EQ(commun::utf8_remplace(c.octets), c.texte) << c.octets;
}
