// Unicode text helpers: UTF-8 checking, decoding and encoding, white space, cutting.
#include "commun/texte.h"

namespace commun {

namespace {

// Everything that reads here rests on `decoder_utf8`, which accepts one strictly well-formed
// character and gives its length, the step to the next one. `utf8_valide` stops at its first
// refusal, while trimming and cutting go through `caractere_a`, which turns a refusal into a
// one-byte character so that they still advance. `ajouter_utf8` is the way back, from a code point
// to bytes.
bool suite(unsigned char octet) { return (octet & 0xC0) == 0x80; }

}  // namespace

std::optional<CaractereLu> decoder_utf8(std::string_view octets, std::size_t debut) {
  if (debut >= octets.size()) return std::nullopt;
  const auto octet = [&](std::size_t i) { return static_cast<unsigned char>(octets[debut + i]); };
  const unsigned char premier = octet(0);
  if (premier < 0x80) return CaractereLu{premier, 1};
  std::size_t longueur;
  char32_t point;
  char32_t minimum;
  // C0 and C1 could only start overlong forms of ASCII and 80 to BF only continue a character, so
  // they fall to the refusal below.
  if (premier >= 0xC2 && premier <= 0xDF) {
    longueur = 2, point = premier & 0x1F, minimum = 0x80;
  } else if (premier >= 0xE0 && premier <= 0xEF) {
    longueur = 3, point = premier & 0x0F, minimum = 0x800;
  } else if (premier >= 0xF0 && premier <= 0xF4) {
    longueur = 4, point = premier & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // `debut` is below the size here, so the subtraction cannot wrap; a sequence cut by the end is
  // refused before its bytes are read.
  if (octets.size() - debut < longueur) return std::nullopt;
  for (std::size_t i = 1; i < longueur; ++i) {
    if (!suite(octet(i))) return std::nullopt;
    // Each following byte adds six bits: "É" is C3 89, so 3 becomes (3 << 6) | 9 = 0xC9.
    point = (point << 6) | (octet(i) & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 decodes to 0 (overlong), ED A0 80 to
  // U+D800, F4 90 80 80 to U+110000.
  if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
  return CaractereLu{point, longueur};
}

bool utf8_valide(std::string_view octets) {
  std::size_t i = 0;
  while (i < octets.size()) {
    if (static_cast<unsigned char>(octets[i]) < 0x80) {
      ++i;
      continue;
    }
    const auto lu = decoder_utf8(octets, i);
    if (!lu) return false;
    i += lu->longueur;
  }
  return true;
}

// The inverse of the decoding: "é" (U+00E9) gives C0 | 3 = C3, then 80 | 29 = A9. The point is not
// checked, so a surrogate would come out as bytes that `decoder_utf8` refuses.
void ajouter_utf8(std::string& sortie, char32_t point) {
  if (point < 0x80) {
    sortie += static_cast<char>(point);
  } else if (point < 0x800) {
    sortie += static_cast<char>(0xC0 | (point >> 6));
    sortie += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    sortie += static_cast<char>(0xE0 | (point >> 12));
    sortie += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    sortie += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    sortie += static_cast<char>(0xF0 | (point >> 18));
    sortie += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    sortie += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    sortie += static_cast<char>(0x80 | (point & 0x3F));
  }
}

bool espace_unicode(char32_t p) {
  return (p >= 0x09 && p <= 0x0D) || p == 0x20 || p == 0x85 || p == 0xA0 || p == 0x1680 ||
         (p >= 0x2000 && p <= 0x200A) || p == 0x2028 || p == 0x2029 || p == 0x202F || p == 0x205F ||
         p == 0x3000;
}

namespace {

// One character of a text that may hold stray bytes: a stray byte is a character of its own.
CaractereLu caractere_a(std::string_view texte, std::size_t i) {
  if (auto lu = decoder_utf8(texte, i)) return *lu;
  // U+FFFD is not white space, so a stray byte stops the trimming, and the length of 1 keeps the
  // loops moving.
  return CaractereLu{0xFFFD, 1};
}

// The length of the last character of texte[0, fin): a well-formed character ending there,
// or else the single last byte.
std::size_t longueur_precedente(std::string_view texte, std::size_t fin) {
  for (std::size_t n = 2; n <= 4 && n <= fin; ++n) {
    // The length must match exactly: in "a" followed by a stray byte, n = 2 decodes "a" with
    // length 1, so the answer is the stray byte alone.
    const auto lu = decoder_utf8(texte, fin - n);
    if (lu && lu->longueur == n) return n;
  }
  return 1;
}

}  // namespace

std::string_view rogner_espaces(std::string_view texte) {
  std::size_t debut = 0;
  while (debut < texte.size()) {
    const auto lu = caractere_a(texte, debut);
    if (!espace_unicode(lu.point)) break;
    debut += lu.longueur;
  }
  std::size_t fin = texte.size();
  // On a text of white space only, `debut` has already reached the end, so this loop does not run
  // and the result is empty.
  while (fin > debut) {
    const std::size_t longueur = longueur_precedente(texte, fin);
    if (!espace_unicode(caractere_a(texte, fin - longueur).point)) break;
    fin -= longueur;
  }
  return texte.substr(debut, fin - debut);
}

std::string couper_texte(std::string_view texte, std::size_t n) {
  // Trimming comes first, so that leading white space does not use up any of the `n` characters.
  return premiers_caracteres(rogner_espaces(texte), n);
}

std::string premiers_caracteres(std::string_view texte, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t gardes = 0; gardes < n && i < texte.size(); ++gardes) i += caractere_a(texte, i).longueur;
  return std::string(texte.substr(0, i));
}

}  // namespace commun
