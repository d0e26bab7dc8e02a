// UTF-8 text from bytes that may not all be UTF-8 (paths, names given by the system).
#pragma once

#include <string>
#include <string_view>

namespace commun {

// The bytes as UTF-8 text: each maximal part that is not valid UTF-8 becomes one U+FFFD,
// the valid parts are kept unchanged.
std::string utf8_remplace(std::string_view octets);

}  // namespace commun
