// A file opened for reading, owned: closed when dropped. What `ouvrir_musique` takes.
#pragma once
#include <filesystem>
#include <utility>

#include "son/ou_echec.h"

namespace son {

class FichierOuvert {
 public:
  FichierOuvert() = default;
  explicit FichierOuvert(int fd) : fd_(fd) {}
  FichierOuvert(FichierOuvert&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)) {}
  FichierOuvert& operator=(FichierOuvert&& autre) noexcept;
  FichierOuvert(const FichierOuvert&) = delete;
  FichierOuvert& operator=(const FichierOuvert&) = delete;
  ~FichierOuvert();

  // Opens the file for reading; fails with the system's description.
  static OuEchec<FichierOuvert> ouvrir(const std::filesystem::path& chemin);

  int fd() const { return fd_; }
  bool ouvert() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace son
