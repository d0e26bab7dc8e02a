// The page's own changes of the kinds phones change too, counted.
#include "donnees/changements_de_la_page.h"

#include <cstddef>
#include <utility>

namespace donnees {

namespace {

std::size_t indice_sorte(Sorte sorte) { return static_cast<std::size_t>(sorte); }

}  // namespace

void ChangementsDeLaPage::compter(Sorte sorte) { comptes_[indice_sorte(sorte)].fetch_add(1); }

std::uint64_t ChangementsDeLaPage::compte(Sorte sorte) const { return comptes_[indice_sorte(sorte)].load(); }

std::function<bool()> sans_changement_de_la_page_depuis(std::shared_ptr<const ChangementsDeLaPage> page, Sorte sorte) {
  const std::uint64_t vu = page->compte(sorte);
  return [page = std::move(page), sorte, vu] { return page->compte(sorte) == vu; };
}

}  // namespace donnees
