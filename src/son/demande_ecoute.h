// A listening request: what to listen to, which microphone, the delay and the
// detector's thresholds, read from the rhythm commands' arguments; and the device list the
// listening thread answers for the screen.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "son/detecteur_temps.h"

namespace son {

struct DemandeEcoute {
  std::optional<std::string> micro;  // the microphone asked for; always absent for `sortie`
  double retard = 0;                 // milliseconds, 0..400; 0 for `micro`
  ParametresDetecteur parametres{};
  Entree entree = Entree::sortie;
  bool operator==(const DemandeEcoute&) const = default;
};

struct MicroEcoute {
  std::string nom;
  bool par_defaut = false;  // the system's default microphone
  bool sans_fil = false;    // a Bluetooth (hands-free) microphone
  bool operator==(const MicroEcoute&) const = default;
};

struct AppareilsEcoute {
  std::optional<std::string> sortie;  // this PC's output that can be listened to
  std::vector<MicroEcoute> micros;
  bool operator==(const AppareilsEcoute&) const = default;
};

inline constexpr std::string_view texte_choix_inconnu = "Ce choix d'écoute n'existe pas.";

// "sortie": delay clamped to [0, 400] (0 when not finite), no microphone. "micro": delay 0,
// the microphone's name untrimmed cut to 200 characters, none when empty or only white space.
// The thresholds from the sensitivity. Any other input: `texte_choix_inconnu`.
std::variant<DemandeEcoute, std::string> lire_demande_ecoute(std::string_view entree,
                                                             const std::optional<std::string>& micro,
                                                             double retard, std::optional<double> sensibilite);

// The delay in milliseconds clamped to [0, 400], 0 when not finite.
double retard_borne(double retard);

// "sortie" or "micro".
std::string_view nom_entree(Entree entree);

}  // namespace son
