// The music file's fingerprint, read through the system calls so that an interrupted read is
// repeated and every other failure is seen.
#include "analyse/empreinte.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>

namespace analyse {

namespace {

// Chains one 64-bit hash through the file's size, its first chunk and, for a longer file, a last
// chunk, then writes it in hexadecimal. The order of these steps is part of the result, since each
// starts from the hash the one before left. A failed open, read or seek gives no fingerprint
// rather than a partial one.
constexpr std::uint64_t FNV_PREMIER = 0x100000001b3ULL;
constexpr std::size_t MORCEAU = 65536;

class FichierLecture {
 public:
  explicit FichierLecture(const std::filesystem::path& chemin)
      : fd_(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC)) {}
  // A copy would close the same descriptor a second time.
  FichierLecture(const FichierLecture&) = delete;
  FichierLecture& operator=(const FichierLecture&) = delete;
  ~FichierLecture() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ouvert() const { return fd_ >= 0; }
  bool placer(std::uint64_t decalage) {
    return ::lseek(fd_, static_cast<off_t>(decalage), SEEK_SET) != static_cast<off_t>(-1);
  }
  // Reads until `tampon` is full or the file ends: the bytes read, or nothing on a failure.
  std::optional<std::size_t> lire(std::array<char, MORCEAU>& tampon) {
    std::size_t lus = 0;
    while (lus < tampon.size()) {
      // One read may return fewer bytes than asked before the end of the file, hence the loop.
      const ssize_t n = ::read(fd_, tampon.data() + lus, tampon.size() - lus);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      lus += static_cast<std::size_t>(n);
    }
    return lus;
  }

 private:
  int fd_;
};

std::string en_hexadecimal(std::uint64_t h) {
  static constexpr char chiffres[] = "0123456789abcdef";
  std::string texte(16, '0');
  for (int i = 15; i >= 0; --i, h >>= 4) texte[static_cast<std::size_t>(i)] = chiffres[h & 0xF];
  return texte;
}

}  // namespace

std::uint64_t fnv1a(std::string_view octets, std::uint64_t h) {
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed.
  for (const char c : octets) h = (h ^ static_cast<unsigned char>(c)) * FNV_PREMIER;
  return h;
}

std::optional<std::string> empreinte_musique(const std::filesystem::path& chemin, std::uint64_t taille) {
  std::array<char, 8> taille_octets{};
  // Shifting fixes the byte order whatever the machine's: 65536 gives 0, 0, 1, then five zeros.
  for (std::size_t i = 0; i < taille_octets.size(); ++i) taille_octets[i] = static_cast<char>(taille >> (8 * i));
  std::uint64_t h = fnv1a({taille_octets.data(), taille_octets.size()});

  FichierLecture f(chemin);
  if (!f.ouvert()) return std::nullopt;
  auto tampon = std::make_unique<std::array<char, MORCEAU>>();
  const auto hacher_morceau = [&]() -> bool {
    const auto lus = f.lire(*tampon);
    if (!lus) return false;
    h = fnv1a({tampon->data(), *lus}, h);
    return true;
  };
  if (!hacher_morceau()) return std::nullopt;
  if (taille > MORCEAU) {
    // The two chunks do not overlap: a size of 100000 starts the second at 65536, not 34464, while
    // 200000 starts it at 134464.
    const std::uint64_t fin = taille - MORCEAU <= MORCEAU ? MORCEAU : taille - MORCEAU;
    if (!f.placer(fin) || !hacher_morceau()) return std::nullopt;
  }
  return en_hexadecimal(h);
}

}  // namespace analyse
