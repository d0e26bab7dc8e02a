// The changes the page makes itself of what phones change too (its master slider, its volume
// slider, a scene it applies), counted by kind, so that a phone's change told to the page after a
// later change of the page's never reaches it: the program took the page's change last, and the
// page already shows it. A phone's change notes the count of its kind when it makes its event;
// the host asks, right before it hands the event to the page, whether the count is still that.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "donnees/telephone_non_vu.h"

namespace donnees {

class ChangementsDeLaPage {
 public:
  // The page made a change of that kind. Under the document's lock.
  void compter(Sorte sorte);
  // How many changes of that kind the page made so far. Any thread.
  std::uint64_t compte(Sorte sorte) const;

 private:
  std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(Sorte::scene) + 1> comptes_{};
};

// Whether the page has made no change of that kind since this call, asked later from any thread
// (and kept alive by the answer). Called under the document's lock, where a phone makes its change.
std::function<bool()> sans_changement_de_la_page_depuis(std::shared_ptr<const ChangementsDeLaPage> page, Sorte sorte);

}  // namespace donnees
