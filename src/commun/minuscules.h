// Lower-case text by the full Unicode mapping, as music names are sorted (folder listing,
// dropped files): "É" becomes "é", "İ" becomes "i" followed by U+0307.
#pragma once
#include <string>
#include <string_view>

namespace commun {

// The text with each character replaced by its full lower-case mapping (the language-neutral
// mappings of Unicode 14; Greek capital sigma always becomes "σ", the final-sigma rule is not
// applied). A byte that does not start a well-formed UTF-8 character is kept as it is.
std::string en_minuscules(std::string_view texte);

}  // namespace commun
