// The box description the box commands answer: the published state, the choice in force,
// its catalogue model, the USB serial ports that can be a catalogue box, and the new address
// of a silent network box heard elsewhere.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "sortie/sortie_boitier.h"

namespace sortie {

struct PortUsbVu {
  std::string port;
  std::string ids;                     // "0403:6001"
  std::vector<std::string> modeles;    // ids of every model listing that pair, catalogue order
  std::optional<std::string> certain;  // the only model, when there is one
  bool tenu = false;                   // the output drives the box through this port
};

struct VueBoitier {
  EtatBoitier etat;
  bool origine = false;
  bool provisoire = false;
  bool enPlace = false;
  ChoixBoitier choix;             // the choice in force, its device serial emptied
  const Modele* modele = nullptr;  // in the shared catalogue
  std::vector<PortUsbVu> usb;
  std::optional<std::string> nouvelleAdresse;
};

VueBoitier decrire_boitier(PartageSortie& partage);
std::optional<PortUsbVu> decrire_port_usb(const PortUsb& port, const Catalogue& catalogue, const std::string& lieu_branche);
// The answer: compact JSON, keys in the order code, branche, lieu, texte, origine,
// provisoire, enPlace, choix, modele, usb, nouvelleAdresse.
std::string ecrire_vue_boitier(const VueBoitier& vue);

}  // namespace sortie
