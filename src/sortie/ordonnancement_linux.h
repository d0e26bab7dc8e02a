// The calling thread's scheduling attributes on Linux, read and written through
// sched_getattr(2) and sched_setattr(2) (the C library has no wrapper for these calls).
#pragma once
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

namespace sortie {

// The attributes in their first layout.
struct AttributsOrdonnancement {
  std::uint32_t taille;
  std::uint32_t politique;
  std::uint64_t drapeaux;
  std::int32_t gentillesse;
  std::uint32_t priorite;
  std::uint64_t duree;
  std::uint64_t echeance;
  std::uint64_t periode;
};

// The calling thread's attributes, or nothing when the kernel refuses to tell.
inline std::optional<AttributsOrdonnancement> attributs_du_fil() {
  AttributsOrdonnancement a{};
  if (syscall(SYS_sched_getattr, 0, &a, static_cast<unsigned>(sizeof a), 0U) != 0) return std::nullopt;
  return a;
}

// Gives the calling thread these attributes; false when the kernel refuses them.
inline bool poser_attributs_du_fil(AttributsOrdonnancement a) {
  a.taille = sizeof a;
  return syscall(SYS_sched_setattr, 0, &a, 0U) == 0;
}

}  // namespace sortie
