// Strict UTF-8, Unicode white space, and the cleaning of Art-Net text fields.
#include "sortie/texte_artnet.h"

#include <optional>
#include <vector>

namespace sortie {
namespace {

// Decodes one code point at `pos`; none when the bytes there are not well-formed UTF-8.
std::optional<char32_t> decoder_un(std::string_view s, std::size_t& pos) {
  auto o = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = o(pos);
  if (c < 0x80) {
    ++pos;
    return c;
  }
  int n;
  char32_t cp, min;
  if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F, min = 0x80;
  else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F, min = 0x800;
  else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07, min = 0x10000;
  else return std::nullopt;
  if (pos + n >= s.size()) return std::nullopt;  // the continuation bytes are missing
  for (int i = 1; i <= n; ++i) {
    unsigned char d = o(pos + i);
    if ((d & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (d & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += n + 1;
  return cp;
}

bool est_blanc(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool a_retirer(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

void ajouter_utf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool texte_utf8_valide(std::string_view octets) {
  std::size_t pos = 0;
  while (pos < octets.size())
    if (!decoder_un(octets, pos)) return false;
  return true;
}

std::string_view rogner_blancs(std::string_view s) {
  // Decode from the front, remembering where the first and last non-blank characters lie.
  std::size_t pos = 0, debut = s.size(), fin = 0;
  while (pos < s.size()) {
    std::size_t avant = pos;
    auto c = decoder_un(s, pos);
    if (!c) {  // not UTF-8: only ASCII white space is trimmed around the bytes
      pos = avant + 1;
      if (debut == s.size()) debut = avant;
      fin = pos;
      continue;
    }
    if (!est_blanc(*c)) {
      if (debut == s.size()) debut = avant;
      fin = pos;
    }
  }
  if (debut >= fin) return s.substr(0, 0);
  return s.substr(debut, fin - debut);
}

std::string lire_reponse_artnet(std::string_view champ) {
  std::size_t zero = champ.find('\0');
  if (zero != std::string_view::npos) champ = champ.substr(0, zero);
  std::vector<char32_t> caracteres;
  caracteres.reserve(champ.size());
  if (texte_utf8_valide(champ)) {
    std::size_t pos = 0;
    while (pos < champ.size()) caracteres.push_back(*decoder_un(champ, pos));
  } else {
    for (char c : champ) caracteres.push_back(static_cast<unsigned char>(c));
  }
  std::string propre;
  int gardes = 0;
  for (char32_t c : caracteres) {
    if (a_retirer(c)) continue;
    if (gardes == 40) break;
    ajouter_utf8(propre, c);
    ++gardes;
  }
  return std::string(rogner_blancs(propre));
}

std::string lire_reponse_artnet(std::span<const std::uint8_t> champ) {
  return lire_reponse_artnet(std::string_view(reinterpret_cast<const char*>(champ.data()), champ.size()));
}

}  // namespace sortie
