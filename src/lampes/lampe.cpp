// Place keys of lamp copies and the pruning of the plan.
#include "lampes/lampe.h"

#include <array>
#include <optional>

namespace lampes {

namespace {

// k for the plain decimal writing of a whole number from 2 to 4294967295 (digits only,
// no sign, no leading zero), else nothing.
std::optional<std::uint64_t> numero_de_copie(std::string_view suffixe) {
  if (suffixe.empty() || suffixe.size() > 10 || suffixe.front() == '0') return std::nullopt;
  std::uint64_t k = 0;
  for (char c : suffixe) {
    if (c < '0' || c > '9') return std::nullopt;
    k = k * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (k < 2 || k > 4294967295u) return std::nullopt;
  return k;
}

}  // namespace

std::string cle_de_place(std::string_view id, unsigned exemplaire) {
  std::string cle(id);
  if (exemplaire >= 2) cle += "~" + std::to_string(exemplaire);
  return cle;
}

bool est_ancien_modele(std::string_view profil) {
  static constexpr std::array<std::string_view, 5> MODELES = {"par", "lyre", "mini4", "doubleHead", "barre"};
  for (std::string_view m : MODELES)
    if (m == profil) return true;
  return false;
}

void elaguer_plan(Plan& plan, const std::vector<LampeLue>& lampes, const std::vector<LampeLue>& retirees) {
  std::map<std::string_view, unsigned> copies;
  for (const auto* liste : {&lampes, &retirees})
    for (const LampeLue& l : *liste) copies[l.id] = l.exemplaires;
  std::erase_if(plan, [&](const auto& entree) {
    const std::string_view cle = entree.first;
    if (copies.count(cle)) return false;
    const auto tilde = cle.rfind('~');
    if (tilde == std::string_view::npos) return false;
    const auto k = numero_de_copie(cle.substr(tilde + 1));
    if (!k) return false;
    const auto lampe = copies.find(cle.substr(0, tilde));
    return lampe == copies.end() || lampe->second < *k;
  });
}

}  // namespace lampes
