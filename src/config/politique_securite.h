// The security policy sent with every page of the screen: only the program's own files run,
// style and show; images may also be data: URLs; the page connects to nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace config {

// The policy text, its directives in this order, separated by "; ":
//   default-src 'self'; script-src 'self' <sources>; style-src 'self';
//   img-src 'self' data:; connect-src ipc:
// `sources_scripts` are the "'sha256-…'" sources of the script files, added to script-src.
std::string politique_securite(std::span<const std::string_view> sources_scripts);

}  // namespace config
