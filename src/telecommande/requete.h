// One phone request as the server hands it to the order router, the router's answer, and
// the handler type that joins them. The server (src/plateforme/) reads the request and
// writes the reply; it never looks at paths, jetons or bodies. The order router fills the
// answer: it is the `Traitant` given to the server at start-up.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace telecommande {

struct RequeteTelephone {
  std::string methode;     // first word of the request line, case kept
  std::string chemin;      // target up to, not including, its first "?"
  std::string parametres;  // what follows that first "?", not decoded (empty without "?")
  std::string corps;       // exactly Content-Length bytes (empty when 0 or absent)
  std::string adresse_pc;         // local end's IP as the phone dialled it (no port); may be empty
  std::string adresse_telephone;  // peer's IP (no port); may be empty
  std::optional<std::string> jeton;  // trimmed value of the last non-empty "x-jeton" header
};

struct ReponseTelephone {
  std::uint16_t statut = 200;
  std::string corps;  // the body: one compact JSON text, UTF-8
};

// The order router's entry: one answer for every request, never throwing on purpose (the
// server answers unanswered connections by closing them).
using Traitant = std::function<ReponseTelephone(const RequeteTelephone&)>;

// {"erreur": texte} as compact JSON text (defined with the reply writer).
std::string corps_erreur(std::string_view texte);

}  // namespace telecommande
