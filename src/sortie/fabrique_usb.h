// The "dmx-usb-pro" driver family: picks the port of the chosen USB box among the listed
// serial ports and opens a driver that sends each frame as one DMX USB Pro message.
#pragma once
#include <memory>

#include "sortie/pilote.h"
#include "sortie/ports_serie.h"

namespace sortie {

inline constexpr std::string_view nom_famille_usb = "dmx-usb-pro";

class FabriqueUsb final : public FabriquePilote {
 public:
  explicit FabriqueUsb(std::shared_ptr<PortsSerie> ports) : ports_(std::move(ports)) {}
  std::string_view nom() const override { return nom_famille_usb; }
  ResultatOuverture ouvrir(const DemandeOuverture& demande) override;
  void veiller(Instant) override {}

 private:
  ResultatOuverture ouvrir_modele(const DemandeOuverture& demande);
  ResultatOuverture ouvrir_origine(const DemandeOuverture& demande);
  std::shared_ptr<PortsSerie> ports_;
};

// The text of the state `erreur` for a port this user may not open.
std::string texte_permission_port(const std::string& port);

}  // namespace sortie
