// The discovery socket: recvfrom keeps the sender's address of any family, sendto answers it.
#include "plateforme/socket_decouverte_linux.h"

#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "plateforme/connexion_telephone.h"
#include "plateforme/texte_errno.h"

namespace plateforme {
namespace {

// Each answer goes to the sender that the last successful `recevoir` stored, so `repondre` must
// come before the next receive.
class SocketDecouverteLinux final : public telecommande::SocketDecouverte {
 public:
  explicit SocketDecouverteLinux(Descripteur fd) : fd_(std::move(fd)) {}

  std::optional<Recu> recevoir(std::span<std::uint8_t> tampon) override {
    ssize_t n;
    do {
      // The system overwrites this length with the sender address's real size, so the full
      // capacity is restored before each try.
      longueur_ = sizeof expediteur_;
      // MSG_TRUNC makes the call answer the datagram's real length.
      n = ::recvfrom(fd_.fd(), tampon.data(), tampon.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&expediteur_),
                     &longueur_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return std::nullopt;
    const auto taille = static_cast<std::size_t>(n);
    // With a 512-byte buffer, a 700-byte datagram gives {512, true} and an empty one {0, false};
    // only a failed receive gives nothing.
    return Recu{std::min(taille, tampon.size()), taille > tampon.size()};
  }

  void repondre(std::span<const std::uint8_t> octets) override {
    ssize_t n;
    // Only an interrupted send is tried again; any other failure drops the answer without telling
    // the caller.
    do {
      n = ::sendto(fd_.fd(), octets.data(), octets.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&expediteur_),
                   longueur_);
    } while (n < 0 && errno == EINTR);
  }

 private:
  Descripteur fd_;
  sockaddr_storage expediteur_{};  // the sender of the last datagram received
  // As the system filled it: 16 for an IPv4 sender, 28 for IPv6.
  socklen_t longueur_ = 0;
};

}  // namespace

std::variant<std::unique_ptr<telecommande::SocketDecouverte>, std::string> lier_decouverte(const sockaddr* adresse,
                                                                                          socklen_t longueur) {
  Descripteur fd(::socket(adresse->sa_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd.fd() < 0) return texte_errno(errno);
  int oui = 1;
  // Set before the bind, since Linux refuses to change this option on a bound socket.
  if (adresse->sa_family == AF_INET6 && ::setsockopt(fd.fd(), IPPROTO_IPV6, IPV6_V6ONLY, &oui, sizeof oui) != 0)
    return texte_errno(errno);
  if (::bind(fd.fd(), adresse, longueur) != 0) return texte_errno(errno);
  return std::make_unique<SocketDecouverteLinux>(std::move(fd));
}

}  // namespace plateforme
