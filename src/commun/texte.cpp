// Unicode-aware trimming and cutting of UTF-8 texts.
#include "commun/texte.h"

namespace commun {

namespace {

// Length in bytes of the UTF-8 sequence that starts with this byte (1 for a stray byte,
// so that a malformed text is still walked byte by byte without running past its end).
std::size_t longueur_sequence(unsigned char octet) {
  if (octet >= 0xF0 && octet <= 0xF4) return 4;
  if (octet >= 0xE0) return octet <= 0xEF ? 3 : 1;
  if (octet >= 0xC2 && octet <= 0xDF) return 2;
  return 1;
}

// Decodes the character at `pos`; `longueur` receives its size in bytes.
char32_t decoder(std::string_view t, std::size_t pos, std::size_t& longueur) {
  const auto premier = static_cast<unsigned char>(t[pos]);
  longueur = longueur_sequence(premier);
  if (longueur == 1 || pos + longueur > t.size()) {
    longueur = 1;
    return premier;
  }
  char32_t c = longueur == 2 ? (premier & 0x1F) : longueur == 3 ? (premier & 0x0F) : (premier & 0x07);
  for (std::size_t i = 1; i < longueur; ++i) {
    const auto suite = static_cast<unsigned char>(t[pos + i]);
    if ((suite & 0xC0) != 0x80) {
      longueur = 1;
      return premier;
    }
    c = (c << 6) | (suite & 0x3F);
  }
  return c;
}

// Start of the character that ends just before `fin`.
std::size_t debut_precedent(std::string_view t, std::size_t fin) {
  std::size_t debut = fin - 1;
  std::size_t recul = 0;
  while (debut > 0 && recul < 3 && (static_cast<unsigned char>(t[debut]) & 0xC0) == 0x80) {
    --debut;
    ++recul;
  }
  std::size_t longueur = 0;
  decoder(t, debut, longueur);
  return debut + longueur == fin ? debut : fin - 1;
}

}  // namespace

bool est_espace_unicode(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view rogner(std::string_view texte) {
  std::size_t debut = 0;
  while (debut < texte.size()) {
    std::size_t longueur = 0;
    if (!est_espace_unicode(decoder(texte, debut, longueur))) break;
    debut += longueur;
  }
  std::size_t fin = texte.size();
  while (fin > debut) {
    const std::size_t precedent = debut_precedent(texte, fin);
    std::size_t longueur = 0;
    if (!est_espace_unicode(decoder(texte, precedent, longueur))) break;
    fin = precedent;
  }
  return texte.substr(debut, fin - debut);
}

std::string couper_texte(std::string_view texte, std::size_t limite) {
  const std::string_view rogne = rogner(texte);
  std::size_t pos = 0;
  for (std::size_t n = 0; n < limite && pos < rogne.size(); ++n) {
    std::size_t longueur = 0;
    decoder(rogne, pos, longueur);
    pos += longueur;
  }
  return std::string(rogne.substr(0, pos));
}

std::size_t nombre_caracteres(std::string_view texte) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < texte.size(); ++n) {
    std::size_t longueur = 0;
    decoder(texte, pos, longueur);
    pos += longueur;
  }
  return n;
}

}  // namespace commun
