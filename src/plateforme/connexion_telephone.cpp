// A phone connection, from accept to close. Every send carries MSG_NOSIGNAL (a phone that
// hangs up must not raise SIGPIPE). A reply sent while the client may still be sending
// (a refused body, an oversize head, bytes after the request) is followed by a half close
// and a bounded drain: closing with unread bytes would send a reset, which can destroy the
// reply before the phone reads it.
#include "plateforme/connexion_telephone.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "plateforme/fil_detache.h"
#include "telecommande/lecture_requete.h"
#include "telecommande/reponse.h"

namespace plateforme {
namespace {

using Horloge = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto delai_requete = 3s;
constexpr auto delai_envoi = 3000ms;
constexpr auto delai_vidange = 1s;
constexpr std::size_t octets_vidange_maximum = 65536;
constexpr auto pause_accept = 100ms;
// A connection's thread reads into an 8 KiB buffer and builds one answer: half a mebibyte is
// ample (sanitised builds included), and 32 such stacks stay in the C library's cache.
constexpr std::size_t pile_connexion = 512 * 1024;

void regler_delai(int fd, int option, std::chrono::milliseconds delai) {
  timeval t{};
  t.tv_sec = static_cast<time_t>(delai.count() / 1000);
  t.tv_usec = static_cast<suseconds_t>((delai.count() % 1000) * 1000);
  (void)::setsockopt(fd, SOL_SOCKET, option, &t, sizeof t);
}

// Receives at most `taille` bytes before `echeance`: their number, 0 at the end of the
// connection, nothing once the deadline has passed or on a receive error or time-out.
std::optional<std::size_t> recevoir_avant(int fd, char* tampon, std::size_t taille, Horloge::time_point echeance) {
  for (;;) {
    const auto reste = echeance - Horloge::now();
    if (reste <= Horloge::duration::zero()) return std::nullopt;
    regler_delai(fd, SO_RCVTIMEO, std::chrono::ceil<std::chrono::milliseconds>(reste));
    const ssize_t n = ::recv(fd, tampon, taille, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::nullopt;
  }
}

// The request's bytes, through the deadline.
class SourceConnexion final : public telecommande::SourceOctets {
 public:
  SourceConnexion(int fd, Horloge::time_point echeance) : fd_(fd), echeance_(echeance) {}
  std::optional<std::size_t> lire(std::span<char> tampon) override {
    return recevoir_avant(fd_, tampon.data(), tampon.size(), echeance_);
  }

 private:
  int fd_;
  Horloge::time_point echeance_;
};

// The IP part of a socket address as text; empty for another family or an unreadable one.
std::string texte_adresse(const sockaddr_storage& adresse) {
  char texte[INET6_ADDRSTRLEN] = {};
  const void* ip = nullptr;
  if (adresse.ss_family == AF_INET) ip = &reinterpret_cast<const sockaddr_in&>(adresse).sin_addr;
  if (adresse.ss_family == AF_INET6) ip = &reinterpret_cast<const sockaddr_in6&>(adresse).sin6_addr;
  if (ip == nullptr || !inet_ntop(adresse.ss_family, ip, texte, sizeof texte)) return {};
  return texte;
}

std::string adresse_de(int fd, bool locale) {
  sockaddr_storage adresse{};
  socklen_t longueur = sizeof adresse;
  const int r = locale ? ::getsockname(fd, reinterpret_cast<sockaddr*>(&adresse), &longueur)
                       : ::getpeername(fd, reinterpret_cast<sockaddr*>(&adresse), &longueur);
  return r == 0 ? texte_adresse(adresse) : std::string();
}

// Sends everything, within the send time-out; a failure is ignored (the phone gave up).
void envoyer_tout(int fd, const std::string& octets) {
  std::size_t envoyes = 0;
  while (envoyes < octets.size()) {
    const ssize_t n = ::send(fd, octets.data() + envoyes, octets.size() - envoyes, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    envoyes += static_cast<std::size_t>(n);
  }
}

bool octets_en_attente(int fd) {
  char c;
  return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// Half close, then read and drop what the client still sends until it closes, at most one
// second and 64 KiB, so that the close that follows finds nothing unread. What has already
// arrived when the second is over is dropped too: a thread the machine held back past the
// second must not reset a client whose bytes were all there.
void fermer_en_douceur(int fd) {
  (void)::shutdown(fd, SHUT_WR);
  const auto echeance = Horloge::now() + delai_vidange;
  char tampon[4096];
  std::size_t lus = 0;
  while (lus < octets_vidange_maximum) {
    const auto n = recevoir_avant(fd, tampon, sizeof tampon, echeance);
    if (n && *n == 0) return;
    if (n) {
      lus += *n;
      continue;
    }
    const ssize_t deja_la = ::recv(fd, tampon, sizeof tampon, MSG_DONTWAIT);
    if (deja_la <= 0) return;
    lus += static_cast<std::size_t>(deja_la);
  }
}

telecommande::ReponseTelephone repondre(int fd, const telecommande::Traitant& traitant, bool& octets_non_lus) {
  SourceConnexion source(fd, Horloge::now() + delai_requete);
  auto lecture = telecommande::lire_requete(source);
  octets_non_lus = lecture.octets_non_lus || octets_en_attente(fd);
  if (!lecture.requete) return telecommande::reponse_illisible();
  lecture.requete->adresse_pc = adresse_de(fd, true);
  lecture.requete->adresse_telephone = adresse_de(fd, false);
  return traitant(*lecture.requete);
}

bool erreur_de_ressources(int code) {
  return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM;
}

// A new thread for the connection. When it cannot start, the callable is destroyed with
// the place and the descriptor: the connection is closed unanswered and its place returns.
void lancer_connexion(telecommande::PlaceConnexion place, Descripteur connexion,
                      const telecommande::Traitant& traitant) {
  // std::function needs a copyable callable: the place and the descriptor ride in a shared box.
  struct Connexion {
    telecommande::PlaceConnexion place;
    Descripteur descripteur;
  };
  auto c = std::make_shared<Connexion>(Connexion{std::move(place), std::move(connexion)});
  try {
    (void)lancer_fil_detache(pile_connexion, [c = std::move(c), traitant]() mutable {
      servir_requete(std::move(c->place), std::move(c->descripteur), traitant);
    });
  } catch (...) {
  }
}

}  // namespace

Descripteur::~Descripteur() {
  if (fd_ >= 0) ::close(fd_);
}

void servir_requete(telecommande::PlaceConnexion place, Descripteur connexion,
                    const telecommande::Traitant& traitant) {
  // Locals go in reverse order: the connection is closed first, then the place returns.
  const telecommande::PlaceConnexion ma_place(std::move(place));
  const Descripteur ma_connexion(std::move(connexion));
  try {
    const int fd = ma_connexion.fd();
    regler_delai(fd, SO_SNDTIMEO, delai_envoi);
    bool octets_non_lus = true;
    const auto reponse = repondre(fd, traitant, octets_non_lus);
    envoyer_tout(fd, telecommande::ecrire_reponse(reponse));
    if (octets_non_lus) fermer_en_douceur(fd);
  } catch (...) {
    // Closed unanswered as the descriptor goes.
  }
}

void accepter_telephones(Descripteur ecoute, std::shared_ptr<telecommande::PlacesConnexions> places,
                         telecommande::Traitant traitant) {
  for (;;) {
    try {
      sockaddr_storage pair{};
      socklen_t longueur = sizeof pair;
      Descripteur connexion(::accept4(ecoute.fd(), reinterpret_cast<sockaddr*>(&pair), &longueur, SOCK_CLOEXEC));
      if (connexion.fd() < 0) {
        // Out of descriptors or memory: pause rather than spin on a queue that stays full.
        if (erreur_de_ressources(errno)) std::this_thread::sleep_for(pause_accept);
        continue;
      }
      const std::string adresse = texte_adresse(pair);
      if (adresse.empty()) continue;
      auto place = telecommande::PlacesConnexions::prendre(places, adresse);
      if (!place) continue;  // at a limit: closed unanswered
      lancer_connexion(std::move(*place), std::move(connexion), traitant);
    } catch (...) {
    }
  }
}

}  // namespace plateforme
