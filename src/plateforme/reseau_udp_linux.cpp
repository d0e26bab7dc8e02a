// POSIX UDP sockets: bound, non-blocking, broadcast allowed; errno sorted into the kinds the
// Art-Net side tells apart.
#include "plateforme/reseau_udp_linux.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plateforme {
namespace {

using sortie::ErreurReseau;

std::string texte_errno(int code) {
  char tampon[256];
  return strerror_r(code, tampon, sizeof tampon);
}

ErreurReseau erreur(int code) {
  using S = ErreurReseau::Sorte;
  S s = S::Autre;
  switch (code) {
    case EAGAIN: s = S::Bloquerait; break;
    case ECONNREFUSED:
    case ECONNRESET: s = S::Refusee; break;
    // A node switched off or a filtered route: the datagram is lost, the socket is fine.
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENOBUFS:
    case EPERM: s = S::Injoignable; break;
    case EADDRINUSE: s = S::AdresseUtilisee; break;
    case EACCES: s = S::PermissionRefusee; break;
    default: break;
  }
  return {s, texte_errno(code)};
}

sockaddr_in adresse_socket(const sortie::Ipv4& a, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(a.valeur());
  return sa;
}

class SocketUdpLinux final : public sortie::SocketUdp {
 public:
  explicit SocketUdpLinux(int fd) : fd_(fd) {}
  ~SocketUdpLinux() override { ::close(fd_); }

  std::optional<ErreurReseau> envoyer(std::span<const std::uint8_t> octets, const sortie::Ipv4& adresse,
                                      std::uint16_t port) override {
    sockaddr_in sa = adresse_socket(adresse, port);
    for (;;) {
      if (::sendto(fd_, octets.data(), octets.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa) >= 0)
        return std::nullopt;
      if (errno != EINTR) return erreur(errno);
    }
  }

  std::variant<sortie::Datagramme, ErreurReseau> recevoir(std::span<std::uint8_t> tampon) override {
    sockaddr_storage de{};
    socklen_t longueur = sizeof de;
    ssize_t n;
    do {
      n = ::recvfrom(fd_, tampon.data(), tampon.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&de), &longueur);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return erreur(errno);
    sortie::Datagramme d;
    d.taille = std::min<std::size_t>(static_cast<std::size_t>(n), tampon.size());
    if (de.ss_family == AF_INET) {
      const auto* sa = reinterpret_cast<const sockaddr_in*>(&de);
      d.expediteur = sortie::Ipv4::depuis_valeur(ntohl(sa->sin_addr.s_addr));
    }
    return d;
  }

 private:
  int fd_;
};

}  // namespace

std::variant<std::unique_ptr<sortie::SocketUdp>, ErreurReseau> ReseauUdpLinux::relier(const sortie::Ipv4& adresse,
                                                                                     std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return erreur(errno);
  sockaddr_in sa = adresse_socket(adresse, port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    int code = errno;
    ::close(fd);
    return erreur(code);
  }
  int oui = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &oui, sizeof oui);
  return std::make_unique<SocketUdpLinux>(fd);
}

std::optional<std::string> adresse_locale() {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in public_{};
  public_.sin_family = AF_INET;
  public_.sin_port = htons(53);
  public_.sin_addr.s_addr = htonl(0x08080808);  // connecting a UDP socket sends nothing
  std::optional<std::string> resultat;
  sockaddr_in locale{};
  socklen_t longueur = sizeof locale;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&public_), sizeof public_) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&locale), &longueur) == 0) {
    std::uint32_t a = ntohl(locale.sin_addr.s_addr);
    if (a != 0 && (a >> 24) != 127) {
      char texte[INET_ADDRSTRLEN];
      if (inet_ntop(AF_INET, &locale.sin_addr, texte, sizeof texte)) resultat = texte;
    }
  }
  ::close(fd);
  return resultat;
}

}  // namespace plateforme
