// The system's sentence for an errno value, as the host's ports and sockets report it.
#pragma once
#include <cstring>
#include <string>

namespace plateforme {

// GNU strerror_r's text, without trailing spaces or line ends.
inline std::string texte_errno(int code) {
  char tampon[256];
  std::string s(strerror_r(code, tampon, sizeof tampon));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace plateforme
