// The received body's room: one anonymous mapping, filled in place, then made read-only.
#include "maj/corps_recu.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "commun/fichiers.h"
#include "maj/erreur_maj.h"

namespace maj {
namespace {

std::size_t en_pages_entieres(std::size_t octets) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (octets + page - 1) / page * page;
}

}  // namespace

CorpsRecu::CorpsRecu(std::size_t maximum) : maximum_(maximum) {
  if (maximum == 0) return;
  const std::size_t place = en_pages_entieres(maximum);
  // Address space only: no memory is committed before a page is written.
  void* p = mmap(nullptr, place, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED)
    throw ErreurMaj("pas de place en mémoire pour la réponse (" + std::to_string(maximum) + " octets) : " +
                    commun::message_systeme(errno));
  debut_ = static_cast<char*>(p);
  reservee_ = place;
  // Memory page by page, as the bytes come, even where huge pages are the system's rule.
  madvise(debut_, reservee_, MADV_NOHUGEPAGE);
}

CorpsRecu::CorpsRecu(CorpsRecu&& autre) noexcept { *this = std::move(autre); }

CorpsRecu& CorpsRecu::operator=(CorpsRecu&& autre) noexcept {
  if (this != &autre) {
    rendre();
    debut_ = std::exchange(autre.debut_, nullptr);
    reservee_ = std::exchange(autre.reservee_, 0);
    maximum_ = std::exchange(autre.maximum_, 0);
    taille_ = std::exchange(autre.taille_, 0);
    complet_ = std::exchange(autre.complet_, false);
  }
  return *this;
}

CorpsRecu::~CorpsRecu() { rendre(); }

void CorpsRecu::rendre() {
  if (debut_ != nullptr) munmap(debut_, reservee_);
  debut_ = nullptr;
  reservee_ = 0;
}

bool CorpsRecu::ajouter(std::string_view octets) {
  if (complet_ || octets.size() > maximum_ - taille_) return false;
  if (octets.empty()) return true;
  std::memcpy(debut_ + taille_, octets.data(), octets.size());
  taille_ += octets.size();
  return true;
}

void CorpsRecu::figer() {
  complet_ = true;
  if (debut_ == nullptr) return;
  const std::size_t utile = en_pages_entieres(taille_);
  // The room past the bytes goes back; a failure only leaves it reserved, without memory.
  if (utile < reservee_ && munmap(debut_ + utile, reservee_ - utile) == 0) reservee_ = utile;
  if (reservee_ == 0) {
    debut_ = nullptr;
    return;
  }
  mprotect(debut_, reservee_, PROT_READ);
}

}  // namespace maj
