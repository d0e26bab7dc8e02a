// Building the security policy text of the screen's pages.
#include "config/politique_securite.h"

namespace config {

std::string politique_securite(std::span<const std::string_view> sources_scripts) {
  std::string t = "default-src 'self'; script-src 'self'";
  for (std::string_view s : sources_scripts) t.append(" ").append(s);
  // The screen talks to the host only through the script message bridge, which is no
  // connection: "ipc:" is a scheme nothing serves, so fetch and XHR reach nothing at all.
  t.append("; style-src 'self'; img-src 'self' data:; connect-src ipc:");
  return t;
}

}  // namespace config
