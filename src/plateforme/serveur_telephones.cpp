// Opening the phone server's sockets on Linux. The TCP listener sets SO_REUSEADDR (a
// restart must not wait for the last connections' TIME_WAIT); the discovery's UDP socket, on
// the same host whatever its family, never does, so that two programs cannot share port 47801. An IPv6 listener sets
// IPV6_V6ONLY: a v4 phone reaching it through a mapped address would see the PC's address
// written in the mapped form, and the greeting's proof covers that text.
#include "plateforme/serveur_telephones.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "plateforme/connexion_telephone.h"
#include "plateforme/socket_decouverte_linux.h"
#include "plateforme/texte_errno.h"

namespace plateforme {
namespace {

constexpr int file_attente = 128;

// The addresses of (hote, port) for the socket type, or the resolver's text.
class Adresses {
 public:
  Adresses(const std::string& hote, std::uint16_t port, int type) {
    addrinfo indices{};
    indices.ai_family = AF_UNSPEC;
    indices.ai_socktype = type;
    indices.ai_flags = AI_NUMERICSERV;
    const int r = ::getaddrinfo(hote.c_str(), std::to_string(port).c_str(), &indices, &liste_);
    if (r != 0) {
      erreur_ = r == EAI_SYSTEM ? texte_errno(errno) : ::gai_strerror(r);
      liste_ = nullptr;
    } else if (liste_ == nullptr) {
      erreur_ = "« " + hote + " » ne donne aucune adresse";
    }
  }
  ~Adresses() {
    if (liste_) ::freeaddrinfo(liste_);
  }
  Adresses(const Adresses&) = delete;
  Adresses& operator=(const Adresses&) = delete;

  const addrinfo* premiere() const { return liste_; }
  const std::string& erreur() const { return erreur_; }

 private:
  addrinfo* liste_ = nullptr;
  std::string erreur_;
};

// A bound, listening TCP socket on one address, or errno.
std::variant<Descripteur, int> ecouter_sur(const addrinfo& a) {
  Descripteur fd(::socket(a.ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.fd() < 0) return errno;
  int oui = 1;
  (void)::setsockopt(fd.fd(), SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
  if (a.ai_family == AF_INET6 && ::setsockopt(fd.fd(), IPPROTO_IPV6, IPV6_V6ONLY, &oui, sizeof oui) != 0) return errno;
  if (::bind(fd.fd(), a.ai_addr, a.ai_addrlen) != 0) return errno;
  if (::listen(fd.fd(), file_attente) != 0) return errno;
  return fd;
}

class EcouteLinux final : public telecommande::EcouteTelephones {
 public:
  explicit EcouteLinux(Descripteur fd) : fd_(std::move(fd)) {}

  bool accepter_telephones(std::shared_ptr<telecommande::PlacesConnexions> places,
                           telecommande::Traitant traitant) override {
    try {
      std::thread(
          [fd = std::move(fd_), places = std::move(places), traitant = std::move(traitant)]() mutable {
            plateforme::accepter_telephones(std::move(fd), std::move(places), std::move(traitant));
          })
          .detach();
      return true;
    } catch (...) {
      return false;
    }
  }

 private:
  Descripteur fd_;
};

}  // namespace

std::variant<std::unique_ptr<telecommande::EcouteTelephones>, std::string> ReseauTelephonesLinux::ouvrir_ecoute(
    const std::string& hote, std::uint16_t port) {
  const Adresses adresses(hote, port, SOCK_STREAM);
  std::string erreur = adresses.erreur();
  for (const addrinfo* a = adresses.premiere(); a != nullptr; a = a->ai_next) {
    auto ecoute = ecouter_sur(*a);
    if (auto* fd = std::get_if<Descripteur>(&ecoute)) return std::make_unique<EcouteLinux>(std::move(*fd));
    erreur = texte_errno(std::get<int>(ecoute));
  }
  return erreur;
}

std::variant<std::unique_ptr<telecommande::SocketDecouverte>, std::string> ReseauTelephonesLinux::relier_decouverte(
    const std::string& hote, std::uint16_t port) {
  const Adresses adresses(hote, port, SOCK_DGRAM);
  std::string erreur = adresses.erreur();
  for (const addrinfo* a = adresses.premiere(); a != nullptr; a = a->ai_next) {
    auto socket = lier_decouverte(a->ai_addr, a->ai_addrlen);
    if (auto* s = std::get_if<std::unique_ptr<telecommande::SocketDecouverte>>(&socket)) return std::move(*s);
    erreur = std::get<std::string>(socket);
  }
  return erreur;
}

}  // namespace plateforme
