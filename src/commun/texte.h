// Unicode text helpers: strict UTF-8 checking and decoding, and cutting a text to a number
// of characters after trimming its white space.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace commun {

// True when the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF, no cut sequence.
bool utf8_valide(std::string_view octets);

// One decoded character: its code point and the number of bytes it took.
struct CaractereLu {
  char32_t point = 0;
  std::size_t longueur = 0;
};

// Decodes the well-formed UTF-8 character that starts at `debut`; nothing when the bytes
// there are not one (or `debut` is at the end).
std::optional<CaractereLu> decoder_utf8(std::string_view octets, std::size_t debut);

// Appends the UTF-8 bytes of a code point (a scalar value: not a surrogate, <= U+10FFFF).
void ajouter_utf8(std::string& sortie, char32_t point);

// True for the characters of the Unicode White_Space property.
bool espace_unicode(char32_t point);

// The text without the white space at both ends. A byte that does not start a well-formed
// character counts as a character that is not white space.
std::string_view rogner_espaces(std::string_view texte);

// Removes the white space at both ends, then keeps the first `n` characters (code points).
// A byte that does not start a well-formed character counts as one character that is not
// white space, and is kept as it is.
std::string couper_texte(std::string_view texte, std::size_t n);

// The first `n` characters (code points) of the text, white space included; a byte that does
// not start a well-formed character counts as one character.
std::string premiers_caracteres(std::string_view texte, std::size_t n);

}  // namespace commun
