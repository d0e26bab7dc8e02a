/*
 * Splits a phone's evening id into evening and starting rank, falling back to the whole rest as
 * the id when the rank does not parse.
 */
#include "telecommande/id_soiree_telephone.h"

#include <charconv>

namespace telecommande {

namespace {

std::optional<std::uint64_t> lire_rang(std::string_view texte) {
  if (!texte.empty() && texte.front() == '+') texte.remove_prefix(1);
  if (texte.empty()) return std::nullopt;
  for (const char c : texte)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t rang = 0;
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), rang);
  // A number beyond 64 bits fails here and so is treated as part of the evening id.
  if (erreur != std::errc() || fin != texte.data() + texte.size()) return std::nullopt;
  return rang;
}

}  // namespace

std::optional<SoireeDemandee> lire_soiree_demandee(std::string_view id) {
  if (!id.starts_with(kPrefixeSoiree)) return std::nullopt;
  const std::string_view reste = id.substr(kPrefixeSoiree.size());
  // Only the first colon can split: "soiree:a:3" gives "a" and rank 3, but "soiree:a:b:3" gives
  // the id "a:b:3" because "b:3" is no number.
  const std::size_t deux_points = reste.find(':');
  if (deux_points != std::string_view::npos) {
    if (auto rang = lire_rang(reste.substr(deux_points + 1)))
      return SoireeDemandee{std::string(reste.substr(0, deux_points)), rang};
  }
  return SoireeDemandee{std::string(reste), std::nullopt};
}

}  // namespace telecommande
