// One phone connection on Linux: the request read within its 3 s deadline, the handler
// called, the reply written, the connection closed; and the accept loop that gives each
// connection its place and its thread.
#pragma once
#include <memory>

#include "telecommande/places_connexions.h"
#include "telecommande/requete.h"

namespace plateforme {

// A file descriptor closed when its owner goes.
class Descripteur {
 public:
  explicit Descripteur(int fd = -1) : fd_(fd) {}
  Descripteur(Descripteur&& autre) noexcept : fd_(autre.fd_) { autre.fd_ = -1; }
  Descripteur& operator=(Descripteur&&) = delete;
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  ~Descripteur();
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Body of one connection's thread. Catches everything: an escaping failure closes the
// connection unanswered; the place goes back when `place` is destroyed.
void servir_requete(telecommande::PlaceConnexion place, Descripteur connexion, const telecommande::Traitant& traitant);

// Body of the accept thread, for the life of the process.
void accepter_telephones(Descripteur ecoute, std::shared_ptr<telecommande::PlacesConnexions> places,
                         telecommande::Traitant traitant);

}  // namespace plateforme
