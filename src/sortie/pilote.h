// The driver interfaces of the output: a driver family opens drivers for an opening request
// and gets a periodic call every cycle; an opened driver sends frames. All run on the output thread.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "sortie/etat_boitier.h"
#include "sortie/trame.h"

namespace sortie {

struct Modele;
struct ChoixBoitier;
struct IssueSecours;

// The monotonic clock of the output side (the engine has its own, `moteur::Horloge`).
using HorlogeMonotone = std::chrono::steady_clock;
using Instant = HorlogeMonotone::time_point;

struct DemandeOuverture {
  std::string famille;
  const Modele* modele = nullptr;       // none for the choice "origine"
  bool idsExclusifs = false;
  std::uint32_t vitesse = 250000;
  const ChoixBoitier* choix = nullptr;  // present exactly when `modele` is
};

class Pilote {
 public:
  virtual ~Pilote() = default;
  // Sends one whole frame; answers the error text, or nothing on success.
  virtual std::optional<std::string> envoyer(const Trame& trame) = 0;
  // Where the box is (a port name, an address).
  virtual std::string lieu() const = 0;
  // Fills `etat` with a state of the driver's own and answers true, or answers false.
  // Reuses the strings already in `etat`, so a steady state costs no allocation.
  virtual bool etat(EtatBoitier& etat) = 0;
  // The last call before the driver is released after a change of choice or at exit.
  virtual void fermer() = 0;
  // How a fatal signal's handler reaches this box without the driver (see sortie/secours.h),
  // valid as long as the driver lives; none for a box it cannot reach.
  virtual const IssueSecours* issue_de_secours() const { return nullptr; }
};

using ResultatOuverture = std::variant<std::unique_ptr<Pilote>, EtatBoitier>;

class FabriquePilote {
 public:
  virtual ~FabriquePilote() = default;
  virtual std::string_view nom() const = 0;
  virtual ResultatOuverture ouvrir(const DemandeOuverture& demande) = 0;
  virtual void veiller(Instant maintenant) = 0;
};

}  // namespace sortie
