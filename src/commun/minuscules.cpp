// The full Unicode lower-case mapping over UTF-8 text: ASCII directly, the rest through the
// generated table (binary search).
#include "commun/minuscules.h"

#include <algorithm>

#include "commun/minuscules_table.h"
#include "commun/texte.h"

namespace commun {

// Goes through the text once: ASCII letters are shifted by 32, and other characters are decoded
// and looked up in the sorted table. What has no entry there, and stray bytes, pass through
// unchanged.
std::string en_minuscules(std::string_view texte) {
  std::string sortie;
  // Only a first guess: "İ" takes two bytes and its form three, so the output can outgrow it.
  sortie.reserve(texte.size());
  const auto* debut = detail::table_minuscules;
  const auto* fin = debut + detail::taille_table_minuscules;
  for (std::size_t i = 0; i < texte.size();) {
    const unsigned char octet = static_cast<unsigned char>(texte[i]);
    if (octet < 0x80) {
      sortie += (octet >= 'A' && octet <= 'Z') ? static_cast<char>(octet + 32) : static_cast<char>(octet);
      ++i;
      continue;
    }
    const auto lu = decoder_utf8(texte, i);
    if (!lu) {
      sortie += texte[i++];
      continue;
    }
    const auto* trouve = std::lower_bound(debut, fin, lu->point,
                                          [](const detail::MinusculeUnicode& m, char32_t p) { return m.point < p; });
    // `lower_bound` gives the first entry not below the point, which may be a different character
    // or the end.
    if (trouve != fin && trouve->point == lu->point) {
      for (char32_t p : trouve->forme)
        if (p != 0) ajouter_utf8(sortie, p);
    } else {
      sortie.append(texte.substr(i, lu->longueur));
    }
    i += lu->longueur;
  }
  return sortie;
}

}  // namespace commun
