// Reading a shell operation's arguments: absent, null and wrong values per kind.
#include "plateforme/arguments_operation.h"

#include <cmath>

namespace plateforme {

using nlohmann::json;

// With exceptions turned off, a failed parse yields a discarded value, which is not an object. The
// test in the body therefore covers both broken text and valid JSON of another kind, such as
// [1,2], and later lookups can rely on an object.
ArgumentsOperation::ArgumentsOperation(std::string_view operation, std::string_view texte)
    : operation_(operation), objet_(json::parse(texte, nullptr, false)) {
  if (!objet_.is_object()) objet_ = json::object();
}

void ArgumentsOperation::echouer(const char* cle, std::string_view cause) const {
  throw appli::ErreurPont(appli::texte_argument_invalide(operation_, cle, cause));
}

// The pointer leads into `objet_`, so it must not outlive this object.
const json* ArgumentsOperation::facultatif(const char* cle) const {
  const auto i = objet_.find(cle);
  return i == objet_.end() || i->is_null() ? nullptr : &*i;
}

const json& ArgumentsOperation::requis(const char* cle) const {
  const json* v = facultatif(cle);
  // `echouer` throws and never returns, so the dereference below is not reached with a null
  // pointer. Values such as false, 0 or "" count as present.
  if (v == nullptr) echouer(cle, "command " + operation_ + " missing required key " + cle);
  return *v;
}

bool ArgumentsOperation::booleen(const char* cle) const {
  const json& v = requis(cle);
  if (!v.is_boolean()) echouer(cle, "invalid type: expected a boolean");
  return v.get<bool>();
}

// Only a missing or null key gives nothing; a value of the wrong type still throws through
// `booleen`.
std::optional<bool> ArgumentsOperation::booleen_facultatif(const char* cle) const {
  if (facultatif(cle) == nullptr) return std::nullopt;
  return booleen(cle);
}

std::string ArgumentsOperation::texte(const char* cle) const {
  const json& v = requis(cle);
  if (!v.is_string()) echouer(cle, "invalid type: expected a string");
  return v.get<std::string>();
}

std::optional<std::string> ArgumentsOperation::texte_facultatif(const char* cle) const {
  if (facultatif(cle) == nullptr) return std::nullopt;
  return texte(cle);
}

// Integers pass too and are widened to double, but the text "1.5" is refused.
double ArgumentsOperation::reel(const char* cle) const {
  const json& v = requis(cle);
  if (!v.is_number()) echouer(cle, "invalid type: expected a number");
  return v.get<double>();
}

bool ArgumentsOperation::est_entier(const json& v, double max) {
  // The unsigned test goes first because nlohmann's `is_number_integer` is also true for unsigned
  // values; read as signed, a very large one could turn negative.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= max;
  if (v.is_number_integer()) return v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= max;
  if (!v.is_number_float()) return false;
  const double d = v.get<double>();
  // A real counts when it has no fractional part: 3.0 passes, 3.5 does not. NaN fails the
  // comparisons.
  return d >= 0 && d <= max && std::floor(d) == d;
}

std::uint32_t ArgumentsOperation::entier_de(const char* cle, const json& v) const {
  // 4294967295 passes and 4294967296 fails, so the cast below cannot overflow.
  if (!est_entier(v, 4294967295.0)) echouer(cle, "invalid type: expected u32");
  // Reading through double serves the three stored number kinds alike, and a double holds any
  // 32-bit integer exactly.
  return static_cast<std::uint32_t>(v.get<double>());
}

std::uint32_t ArgumentsOperation::entier(const char* cle) const { return entier_de(cle, requis(cle)); }

std::vector<std::string> ArgumentsOperation::textes(const char* cle) const {
  const json& v = requis(cle);
  if (!v.is_array()) echouer(cle, "invalid type: expected a sequence");
  std::vector<std::string> r;
  for (const json& e : v) {
    // One element that is not a string fails the whole argument, so no partial list is returned;
    // an empty array gives an empty list.
    if (!e.is_string()) echouer(cle, "invalid type: expected a string");
    r.push_back(e.get<std::string>());
  }
  return r;
}

// `v` may come from inside another argument; `cle` serves only to name the argument in the error.
std::vector<std::uint8_t> ArgumentsOperation::octets_de(const char* cle, const json& v) const {
  if (!v.is_array()) echouer(cle, "invalid type: expected a sequence");
  std::vector<std::uint8_t> r;
  r.reserve(v.size());
  for (const json& e : v) {
    // [0, 255] is read, while 256, -1 or 1.5 ends the call before the narrowing cast.
    if (!est_entier(e, 255)) echouer(cle, "invalid value: expected u8");
    r.push_back(static_cast<std::uint8_t>(e.get<double>()));
  }
  return r;
}

std::vector<std::uint8_t> ArgumentsOperation::octets(const char* cle) const {
  return octets_de(cle, requis(cle));
}

}  // namespace plateforme
