// Reading the arguments of one shell operation ("plugin:<greffon>|<operation>") out of the JSON
// object the page sent. A key that is missing or null is absent; an argument that cannot be
// read ends the call with the bridge's text, "invalid args `<key>` for command `<operation>`:
// …", thrown as `appli::ErreurPont`.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appli/arguments.h"

namespace plateforme {

class ArgumentsOperation {
 public:
  // `texte` is the arguments' JSON text; text that is not JSON reads as no arguments at all.
  ArgumentsOperation(std::string_view operation, std::string_view texte);

  std::string_view operation() const { return operation_; }

  // The value under `cle`, or nothing when it is missing or null.
  const nlohmann::json* facultatif(const char* cle) const;
  const nlohmann::json& requis(const char* cle) const;

  bool booleen(const char* cle) const;
  std::optional<bool> booleen_facultatif(const char* cle) const;
  std::string texte(const char* cle) const;
  std::optional<std::string> texte_facultatif(const char* cle) const;
  double reel(const char* cle) const;
  std::uint32_t entier(const char* cle) const;  // 0 … 2³²−1
  std::vector<std::string> textes(const char* cle) const;
  std::vector<std::uint8_t> octets(const char* cle) const;  // an array of numbers 0 … 255

  // A failure of the argument `cle` with its cause.
  [[noreturn]] void echouer(const char* cle, std::string_view cause) const;

  // The same readings on a value found elsewhere (a member of an object argument).
  static bool est_entier(const nlohmann::json& v, double max);
  std::vector<std::uint8_t> octets_de(const char* cle, const nlohmann::json& v) const;
  std::uint32_t entier_de(const char* cle, const nlohmann::json& v) const;

 private:
  std::string operation_;
  nlohmann::json objet_;
};

}  // namespace plateforme
