// Reading and ordering semantic versions.
#include "maj/version_semantique.h"

#include <algorithm>
#include <charconv>

namespace maj {
namespace {

// Reads version text into a Version, writes it back and orders two of them. lire_version cuts the
// text from the right, build part first, then pre-release, and needs exactly three numbers in what
// is left; a refusal by one of its helpers makes the whole answer empty. comparer goes from the
// numbers to the pre-release and then the build part, the lists being compared identifier by
// identifier. Identifiers stay text, so long digit strings cannot overflow.
bool chiffres(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool caractere_identifiant(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A number without a leading zero that fits 64 bits.
std::optional<std::uint64_t> lire_nombre(std::string_view t) {
  if (!chiffres(t) || (t.size() > 1 && t[0] == '0')) return std::nullopt;
  std::uint64_t n = 0;
  const auto [fin, erreur] = std::from_chars(t.data(), t.data() + t.size(), n);
  // from_chars reports a value beyond 64 bits as an error: 18446744073709551616 is refused, not
  // wrapped.
  if (erreur != std::errc() || fin != t.data() + t.size()) return std::nullopt;
  return n;
}

std::vector<std::string_view> decouper(std::string_view t, char separateur) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto i = t.find(separateur);
    // Empty pieces are kept, and an empty text gives one empty piece. That lets the callers refuse
    // "1..2" or a version ending in "-".
    parts.push_back(t.substr(0, i));
    if (i == std::string_view::npos) return parts;
    t.remove_prefix(i + 1);
  }
}

std::optional<std::vector<std::string>> lire_identifiants(std::string_view t, bool sans_zero_en_tete) {
  std::vector<std::string> ids;
  for (std::string_view id : decouper(t, '.')) {
    if (id.empty() || !std::all_of(id.begin(), id.end(), caractere_identifiant)) return std::nullopt;
    // Set for the pre-release only: "rc.01" is refused there, while "001" is accepted in a build
    // part. "0a" passes in both, as it is not a number.
    if (sans_zero_en_tete && chiffres(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
    ids.emplace_back(id);
  }
  return ids;
}

std::strong_ordering comparer_identifiant(const std::string& a, const std::string& b) {
  const bool na = chiffres(a), nb = chiffres(b);
  if (na && nb) {
    // Equal-length digit strings compare as numbers; without leading zeros, longer is greater.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // A numeric identifier ranks below one with letters or hyphens: "1" comes before "alpha".
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering comparer_listes(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (const auto c = comparer_identifiant(a[i], b[i]); c != 0) return c;
  // When all shared identifiers are equal, the shorter list ranks lower: "alpha" comes before
  // "alpha.1".
  return a.size() <=> b.size();
}

void joindre(std::string& sortie, const std::vector<std::string>& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) sortie += '.';
    sortie += ids[i];
  }
}

}  // namespace

std::string Version::texte() const {
  std::string t = std::to_string(majeur) + '.' + std::to_string(mineur) + '.' + std::to_string(correctif);
  if (!pre_version.empty()) {
    t += '-';
    joindre(t, pre_version);
  }
  if (!construction.empty()) {
    t += '+';
    joindre(t, construction);
  }
  return t;
}

std::optional<Version> lire_version(std::string_view texte) {
  while (!texte.empty() && texte.front() == 'v') texte.remove_prefix(1);
  Version v;
  // The build part goes first because it may itself hold a hyphen: in "1.2.3+a-b", looking for "-"
  // first would take "b" for a pre-release.
  if (const auto plus = texte.find('+'); plus != std::string_view::npos) {
    auto ids = lire_identifiants(texte.substr(plus + 1), false);
    if (!ids) return std::nullopt;
    v.construction = std::move(*ids);
    texte = texte.substr(0, plus);
  }
  // The first hyphen is the separator, later ones belong to the identifiers: "1.0.0-rc-1" has the
  // pre-release "rc-1".
  if (const auto tiret = texte.find('-'); tiret != std::string_view::npos) {
    auto ids = lire_identifiants(texte.substr(tiret + 1), true);
    if (!ids) return std::nullopt;
    v.pre_version = std::move(*ids);
    texte = texte.substr(0, tiret);
  }
  const auto nombres = decouper(texte, '.');
  if (nombres.size() != 3) return std::nullopt;
  const auto majeur = lire_nombre(nombres[0]), mineur = lire_nombre(nombres[1]), correctif = lire_nombre(nombres[2]);
  if (!majeur || !mineur || !correctif) return std::nullopt;
  v.majeur = *majeur;
  v.mineur = *mineur;
  v.correctif = *correctif;
  return v;
}

std::strong_ordering comparer(const Version& a, const Version& b) {
  if (const auto c = a.majeur <=> b.majeur; c != 0) return c;
  if (const auto c = a.mineur <=> b.mineur; c != 0) return c;
  if (const auto c = a.correctif <=> b.correctif; c != 0) return c;
  // A version without a pre-release ranks above the same numbers with one: 1.0.0-rc.1 comes before
  // 1.0.0. comparer_listes alone would rank the empty list lower, so this must be settled before
  // it.
  if (a.pre_version.empty() != b.pre_version.empty())
    return a.pre_version.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (const auto c = comparer_listes(a.pre_version, b.pre_version); c != 0) return c;
  // The build part: none ranks below any.
  return comparer_listes(a.construction, b.construction);
}

}  // namespace maj
