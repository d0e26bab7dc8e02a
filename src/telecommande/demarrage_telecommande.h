// Starting the phone server, once, at the program's start: the listener on TCP 47800, then
// the discovery socket on UDP 47801 and its thread, then the accept thread. It never fails:
// every outcome is the running text (`marche`) shown on the settings page.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "telecommande/reseau_telephones.h"

namespace telecommande {

inline constexpr std::string_view marche_prete = "Prête";

// The host to listen on: FELTANES_ECOUTE's value when it is set and valid UTF-8, unchanged
// (not trimmed); otherwise "0.0.0.0", every interface.
std::string hote_ecoute(const char* valeur);

// The running text when the discovery port cannot be bound, and when the orders' port cannot.
std::string marche_sans_decouverte(std::string_view cause);
std::string marche_arretee(std::string_view cause);

struct DepartTelecommande {
  std::string hote;
  std::string nom_pc;  // the name the discovery answers with
  Traitant traitant;   // the order router
  std::function<void(std::string)> noter_marche;
};

void demarrer_telecommande(ReseauTelephones& reseau, DepartTelecommande depart);

}  // namespace telecommande
