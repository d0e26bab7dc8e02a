// The orders of the listening thread "ecoute-son": the
// rhythm commands', the exit handler's, and the capture callbacks' blocks and failures.
// Moments are seconds on the monotonic clock (the listening thread's `Horloge`).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commun/canal.h"
#include "son/demande_ecoute.h"

namespace son {

// The answer to `Demarrer`: none on success, else the error text.
using ReponseDemarrer = std::optional<std::string>;
// The answer to `Regler`: the boolean, or an error text.
using ReponseRegler = std::variant<bool, std::string>;

struct Demarrer {
  commun::EnvoiReponse<ReponseDemarrer> reponse;
  std::vector<std::string> lampes;
  DemandeEcoute demande;
  std::uint64_t revision = 0;  // the engine's revision taken by the command before its checks
};

struct Regler {
  commun::EnvoiReponse<ReponseRegler> reponse;
  DemandeEcoute demande;
  double moment = 0;  // when the command sent it
};

struct Arreter {};

struct Appareils {
  commun::EnvoiReponse<AppareilsEcoute> reponse;
};

struct Quitter {
  commun::EnvoiReponse<std::monostate> reponse;
};

struct Echantillons {
  std::vector<float> bloc;  // mono samples
  double moment = 0;        // when it was captured
  std::uint64_t numero = 0;  // the stream's number
};

struct Perdu {
  std::string texte;  // the stream failure as the facility words it
  std::uint64_t numero = 0;
};

using OrdreEcoute = std::variant<Demarrer, Regler, Arreter, Appareils, Quitter, Echantillons, Perdu>;

using EnvoiEcoute = commun::Emetteur<OrdreEcoute>;
using ReceptionEcoute = commun::Recepteur<OrdreEcoute>;

// Monotonic seconds; injected so that tests never sleep.
using Horloge = std::function<double()>;

}  // namespace son
