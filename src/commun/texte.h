// Unicode-aware trimming and cutting of UTF-8 texts: white space as Unicode defines it,
// lengths counted in characters rather than bytes.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace commun {

// True for the characters that carry the Unicode White_Space property.
bool est_espace_unicode(char32_t c);

// The text without its leading and trailing Unicode white space.
std::string_view rogner(std::string_view texte);

// Trims the text, then keeps its first `limite` characters (Unicode scalar values, not
// bytes). Nothing is trimmed after the cut.
std::string couper_texte(std::string_view texte, std::size_t limite);

// Number of characters of a UTF-8 text.
std::size_t nombre_caracteres(std::string_view texte);

}  // namespace commun
