// Strict UTF-8, Unicode white space, and the cleaning of Art-Net text fields.
#include "sortie/texte_artnet.h"

#include <vector>

#include "commun/texte.h"

namespace sortie {
namespace {

// Raw text bytes become text fit to show. A field is cut at its first zero byte, decoded to code
// points, filtered through a_retirer, written again as UTF-8 and trimmed last, so blanks uncovered
// by the filter go too. The functions share no state, and the byte overload only forwards to the
// text one.
bool a_retirer(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

}  // namespace

bool texte_utf8_valide(std::string_view octets) { return commun::utf8_valide(octets); }

std::string_view rogner_blancs(std::string_view s) {
  // A byte that starts no well-formed character counts as one character that is not white space.
  std::size_t pos = 0, debut = s.size(), fin = 0;
  while (pos < s.size()) {
    auto c = commun::decoder_utf8(s, pos);
    std::size_t longueur = c ? c->longueur : 1;
    if (!c || !commun::espace_unicode(c->point)) {
      if (debut == s.size()) debut = pos;
      fin = pos + longueur;
    }
    pos += longueur;
  }
  // Empty or all-blank text leaves fin at 0, which lands here and gives an empty view.
  if (debut >= fin) return s.substr(0, 0);
  return s.substr(debut, fin - debut);
}

std::string lire_reponse_artnet(std::string_view champ) {
  std::size_t zero = champ.find('\0');
  if (zero != std::string_view::npos) champ = champ.substr(0, zero);
  std::vector<char32_t> caracteres;
  caracteres.reserve(champ.size());
  if (commun::utf8_valide(champ)) {
    for (std::size_t pos = 0; pos < champ.size();) {
      auto c = commun::decoder_utf8(champ, pos);
      // The whole field was validated just above, so the decoded character is used without a test.
      caracteres.push_back(c->point);
      pos += c->longueur;
    }
  } else {
    for (char c : champ) caracteres.push_back(static_cast<unsigned char>(c));  // Latin-1
  }
  std::string propre;
  int gardes = 0;
  for (char32_t c : caracteres) {
    if (a_retirer(c)) continue;
    // The limit counts kept characters before trimming: 3 spaces then 40 letters give 37 letters.
    if (gardes == 40) break;
    commun::ajouter_utf8(propre, c);
    ++gardes;
  }
  return std::string(rogner_blancs(propre));
}

std::string lire_reponse_artnet(std::span<const std::uint8_t> champ) {
  return lire_reponse_artnet(std::string_view(reinterpret_cast<const char*>(champ.data()), champ.size()));
}

}  // namespace sortie
