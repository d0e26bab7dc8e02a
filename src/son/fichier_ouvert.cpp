// An owned read-only file descriptor.
#include "son/fichier_ouvert.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "commun/fichiers.h"

namespace son {

FichierOuvert& FichierOuvert::operator=(FichierOuvert&& autre) noexcept {
  if (this != &autre) {
    if (fd_ >= 0) ::close(fd_);
    // Leaves -1 in `autre`, so its destructor does not close the descriptor now owned here.
    fd_ = std::exchange(autre.fd_, -1);
  }
  return *this;
}

FichierOuvert::~FichierOuvert() {
  if (fd_ >= 0) ::close(fd_);
}

OuEchec<FichierOuvert> FichierOuvert::ouvrir(const std::filesystem::path& chemin) {
  // `O_CLOEXEC` keeps the descriptor from passing to a program started by exec.
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Echec{commun::message_systeme(errno)};
  return FichierOuvert(fd);
}

}  // namespace son
