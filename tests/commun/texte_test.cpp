#include "commun/texte.h"

#include <gtest/gtest.h>

using commun::couper_texte;

TEST(Texte, CouperRogneLesEspacesUnicodePuisCompteLesCaracteres) {
  struct Cas { const char* entree; std::size_t limite; const char* attendu; };
  const Cas cas[] = {
      {"  abc  ", 40, "abc"},
      {"\t\n abc\r\n", 40, "abc"},
      {"\u00A0\u2003abc\u3000\u202F", 40, "abc"},  // no-break, em and ideographic spaces
      {"\u0085abc\u2028", 40, "abc"},
      {"\u200Babc", 40, "\u200Babc"},              // zero-width space is not white space
      {"éèàù", 2, "éè"},                          // characters, not bytes
      {"ab cd", 3, "ab "},                         // nothing trimmed after the cut
      {"   ", 10, ""},
      {"", 5, ""},
      {"abc", 0, ""},
      {"a°b", 2, "a°"},
  };
  for (const auto& c : cas) EXPECT_EQ(couper_texte(c.entree, c.limite), c.attendu) << c.entree;
}

TEST(Texte, UnTexteMalFormeEstParcouruSansDeborder) {
  const std::string tronque = std::string("ab") + '\xC3';
  EXPECT_EQ(couper_texte(tronque, 10), tronque);
  EXPECT_EQ(commun::nombre_caracteres(tronque), 3u);
  EXPECT_EQ(commun::nombre_caracteres("é°a"), 3u);
}
