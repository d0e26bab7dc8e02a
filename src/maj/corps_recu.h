// The body of an HTTPS answer as it arrives: its bytes held in memory that grows with them,
// never past a maximum and never copied to grow. The room for the maximum is reserved at the
// start as address space (a private anonymous mapping), so that only the pages the bytes fill
// take memory; the maximum is what the transfer can need (the client asks for the announced
// length when there is one), since that address space still counts against a process's limit
// and, where the system commits memory strictly, against its commit. Once complete the bytes
// are made read-only, and the room past them is given back: the bytes checked are the bytes used.
#pragma once
#include <cstddef>
#include <string_view>

namespace maj {

class CorpsRecu {
 public:
  CorpsRecu() = default;  // empty, holding no room
  // Reserves room for `maximum` bytes. Throws ErreurMaj when the system refuses it.
  explicit CorpsRecu(std::size_t maximum);
  CorpsRecu(CorpsRecu&& autre) noexcept;
  CorpsRecu& operator=(CorpsRecu&& autre) noexcept;
  CorpsRecu(const CorpsRecu&) = delete;
  CorpsRecu& operator=(const CorpsRecu&) = delete;
  ~CorpsRecu();

  // Appends `octets`; false, nothing added, when they would pass the maximum or the body is
  // complete.
  bool ajouter(std::string_view octets);
  // The body is complete: its bytes can no longer change.
  void figer();
  std::string_view octets() const { return {debut_, taille_}; }

 private:
  void rendre();

  char* debut_ = nullptr;
  std::size_t reservee_ = 0;  // the room mapped at `debut_`, whole pages
  std::size_t maximum_ = 0;
  std::size_t taille_ = 0;
  bool complet_ = false;
};

}  // namespace maj
