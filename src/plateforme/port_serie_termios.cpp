// Opening a serial device with termios2 (any baud rate through BOTHER) and writing frames
// with a 500 ms time-out. Exclusive use: an advisory lock other serial programs honour, and
// TIOCEXCL against later opens.
#include <asm/termios.h>  // termios2, BOTHER and the tty ioctls (not <termios.h>: they clash)
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "plateforme/ports_serie_linux.h"
#include "plateforme/texte_errno.h"

extern "C" int ioctl(int fd, unsigned long requete, ...);

namespace plateforme {
namespace {

sortie::ErreurPort erreur_ouverture(int code) {
  using S = sortie::ErreurPort::Sorte;
  S sorte = S::Autre;
  if (code == ENOENT || code == ENODEV || code == ENXIO || code == EBUSY || code == EWOULDBLOCK) sorte = S::SansAppareil;
  else if (code == EACCES || code == EPERM) sorte = S::Permission;
  return {sorte, texte_errno(code)};
}

class PortTermios final : public sortie::PortOuvert {
 public:
  explicit PortTermios(int fd) : fd_(fd) {}
  ~PortTermios() override { ::close(fd_); }

  std::optional<std::string> ecrire(std::span<const std::uint8_t> octets) override {
    using namespace std::chrono;
    auto limite = steady_clock::now() + milliseconds(500);
    std::size_t fait = 0;
    while (fait < octets.size()) {
      ssize_t n = ::write(fd_, octets.data() + fait, octets.size() - fait);
      if (n > 0) {
        fait += static_cast<std::size_t>(n);
        continue;
      }
      if (n == 0) return std::string("écriture sans effet");
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return texte_errno(errno);
      auto reste = duration_cast<milliseconds>(limite - steady_clock::now()).count();
      if (reste <= 0) return texte_errno(ETIMEDOUT);
      pollfd p{fd_, POLLOUT, 0};
      int r = ::poll(&p, 1, static_cast<int>(reste));
      if (r < 0 && errno != EINTR) return texte_errno(errno);
      if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return texte_errno(EIO);
    }
    return std::nullopt;
  }

  void vider() override {
    // Waits until the bytes have left (TCSBRK with a non-zero argument is tcdrain).
    (void)ioctl(fd_, TCSBRK, 1);
  }

  int descripteur() const override { return fd_; }

 private:
  int fd_;
};

bool regler(int fd, std::uint32_t vitesse) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_iflag = IGNBRK;  // raw input, no parity check, no XON/XOFF
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = CS8 | CSTOPB | CREAD | CLOCAL | BOTHER;  // no PARENB, no CRTSCTS, no HUPCL
  t.c_ispeed = vitesse;
  t.c_ospeed = vitesse;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 5;  // a read waits at most 500 ms for its first byte
  return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace

std::variant<std::unique_ptr<sortie::PortOuvert>, sortie::ErreurPort> ouvrir_port_serie(const std::string& chemin,
                                                                                       std::uint32_t vitesse) {
  int fd = ::open(chemin.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return erreur_ouverture(errno);
  auto echec = [fd](int code) {
    ::close(fd);
    return erreur_ouverture(code);
  };
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return echec(errno == EWOULDBLOCK ? EBUSY : errno);
  if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) return echec(errno);
  if (!regler(fd, vitesse)) return echec(errno);
  int lignes = TIOCM_DTR | TIOCM_RTS;
  (void)ioctl(fd, TIOCMBIC, &lignes);  // a pseudo-terminal refuses it: ignored
  return std::make_unique<PortTermios>(fd);
}

}  // namespace plateforme
