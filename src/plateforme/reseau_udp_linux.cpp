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

#include "plateforme/texte_errno.h"

namespace plateforme {
namespace {

using sortie::ErreurReseau;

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
    // MSG_TRUNC makes the call answer the datagram's real length.
    d.taille = std::min<std::size_t>(static_cast<std::size_t>(n), tampon.size());
    d.tronque = static_cast<std::size_t>(n) > tampon.size();
    if (de.ss_family == AF_INET) {
      const auto* sa = reinterpret_cast<const sockaddr_in*>(&de);
      d.expediteur = sortie::Ipv4::depuis_valeur(ntohl(sa->sin_addr.s_addr));
      d.port = ntohs(sa->sin_port);
    }
    return d;
  }

  int dupliquer() const override { return ::fcntl(fd_, F_DUPFD_CLOEXEC, 0); }

 private:
  int fd_;
};

// A UDP socket bound to (adresse, port), never with SO_REUSEADDR: a port held by another
// program must fail here rather than be shared.
std::variant<int, ErreurReseau> socket_liee(const sortie::Ipv4& adresse, std::uint16_t port, int options) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | options, 0);
  if (fd < 0) return erreur(errno);
  sockaddr_in sa = adresse_socket(adresse, port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    int code = errno;
    ::close(fd);
    return erreur(code);
  }
  return fd;
}

}  // namespace

std::variant<std::unique_ptr<sortie::SocketUdp>, ErreurReseau> ReseauUdpLinux::relier(const sortie::Ipv4& adresse,
                                                                                     std::uint16_t port) {
  auto liee = socket_liee(adresse, port, SOCK_NONBLOCK);
  if (auto* e = std::get_if<ErreurReseau>(&liee)) return *e;
  const int fd = std::get<int>(liee);
  int oui = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &oui, sizeof oui);
  return std::make_unique<SocketUdpLinux>(fd);
}

std::variant<std::unique_ptr<sortie::SocketUdp>, ErreurReseau> ReseauUdpLinux::relier_bloquant(
    const sortie::Ipv4& adresse, std::uint16_t port) {
  auto liee = socket_liee(adresse, port, 0);
  if (auto* e = std::get_if<ErreurReseau>(&liee)) return *e;
  return std::make_unique<SocketUdpLinux>(std::get<int>(liee));
}

namespace {

// The local address of a UDP socket once connected to (destination, port): the address of the
// interface the system would route it through (a datagram connect sends nothing).
std::optional<sockaddr_in> adresse_vers(int fd, std::uint32_t destination, std::uint16_t port) {
  sockaddr_in cible{};
  cible.sin_family = AF_INET;
  cible.sin_port = htons(port);
  cible.sin_addr.s_addr = htonl(destination);
  sockaddr_in locale{};
  socklen_t longueur = sizeof locale;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&cible), sizeof cible) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&locale), &longueur) != 0)
    return std::nullopt;
  return locale;
}

std::optional<std::string> texte_ipv4(const sockaddr_in& adresse) {
  char texte[INET_ADDRSTRLEN];
  if (!inet_ntop(AF_INET, &adresse.sin_addr, texte, sizeof texte)) return std::nullopt;
  return std::string(texte);
}

// A UDP socket bound to 0.0.0.0, port 0 (-1 on failure).
int socket_sonde() {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in toutes{};
  toutes.sin_family = AF_INET;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&toutes), sizeof toutes) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One probe of the tunnel search: the local address towards 10.77.a.1 port 9 when it
// begins with "10.77.". Linux keeps the local address a connected UDP socket got at its
// first connect, so the previous peer is dissolved first (connect to AF_UNSPEC).
std::optional<std::string> adresse_tunnel(int fd, std::uint8_t a) {
  sockaddr aucune{};
  aucune.sa_family = AF_UNSPEC;
  (void)::connect(fd, &aucune, sizeof aucune);
  const auto locale = adresse_vers(fd, (10u << 24) | (77u << 16) | (std::uint32_t{a} << 8) | 1u, 9);
  if (!locale) return std::nullopt;
  auto texte = texte_ipv4(*locale);
  if (!texte || texte->size() < 6 || texte->rfind("10.77.", 0) != 0) return std::nullopt;
  return texte;
}

}  // namespace

std::optional<std::string> adresse_locale() {
  const int fd = socket_sonde();
  if (fd < 0) return std::nullopt;
  std::optional<std::string> resultat;
  // Any routable public address serves, on the web's port 80: connecting a UDP socket sends
  // nothing.
  if (const auto locale = adresse_vers(fd, 0x08080808, 80)) {
    const std::uint32_t a = ntohl(locale->sin_addr.s_addr);
    if (a != 0 && (a >> 24) != 127) resultat = texte_ipv4(*locale);
  }
  ::close(fd);
  return resultat;
}

std::optional<std::string> chercher_tunnel() {
  const int fd = socket_sonde();
  if (fd < 0) return std::nullopt;
  std::optional<std::string> trouvee;
  for (unsigned a = 0; a <= 254 && !trouvee; ++a) trouvee = adresse_tunnel(fd, static_cast<std::uint8_t>(a));
  ::close(fd);
  return trouvee;
}

}  // namespace plateforme
