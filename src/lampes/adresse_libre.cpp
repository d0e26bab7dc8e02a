// Free DMX addresses: marks the channels the lamps take, then looks for a free run.
#include "lampes/adresse_libre.h"

#include <array>

namespace lampes {

namespace {

// Builds a table of 512 taken or free slots from both lamp lists, then scans it once for the first
// free run that is long enough. Slots count from 0 and addresses from 1, so marking and answering
// each convert.
constexpr std::size_t CANAUX_DMX = 512;

void marquer(std::array<bool, CANAUX_DMX>& pris, const LampeLue& l, const BibliothequeFiches& b) {
  const FichePartagee f = trouver_fiche(b, l.profil);
  if (!f) return;
  // Address 0 is treated as address 1, which also keeps the subtraction from wrapping.
  const std::size_t premier = l.adresse == 0 ? 0 : l.adresse - 1u;
  const std::size_t nombre = f->profil.canaux.size();
  // A lamp that runs past the last slot is clipped, not wrapped round to slot 0.
  for (std::size_t i = premier; i < CANAUX_DMX && i < premier + nombre; ++i) pris[i] = true;
}

}  // namespace

std::optional<std::uint16_t> adresse_libre(std::uint64_t canaux, const std::vector<LampeLue>& lampes,
                                           const std::vector<LampeLue>& retirees,
                                           const BibliothequeFiches& bibliotheque,
                                           std::optional<std::string_view> sauf) {
  if (canaux == 0 || canaux > CANAUX_DMX) return std::nullopt;
  std::array<bool, CANAUX_DMX> pris{};
  for (const auto* liste : {&lampes, &retirees})
    for (const LampeLue& l : *liste)
      if (!sauf || l.id != *sauf) marquer(pris, l, bibliotheque);
  std::size_t libres = 0;  // free slots in a row ending at s
  for (std::size_t s = 0; s < CANAUX_DMX; ++s) {
    libres = pris[s] ? 0 : libres + 1;
    // The run starts at slot s + 1 - canaux, and its address is one more: 3 channels ending at s =
    // 4 start at slot 2, address 3.
    if (libres == canaux) return static_cast<std::uint16_t>(s + 2 - canaux);
  }
  return std::nullopt;
}

}  // namespace lampes
