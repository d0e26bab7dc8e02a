// The listening status that the listening thread publishes and the status snapshot copies:
// what is heard, on which device, how loud, and for how long nothing was heard.
#pragma once
#include <string>

namespace appli {

struct EtatEcoute {
  std::string entree;    // "sortie" for the sound the PC plays, "micro" for a microphone
  std::string appareil;  // the device's name
  float niveau = 0;
  bool entendu = false;
  float silence = 0;
  bool operator==(const EtatEcoute&) const = default;
};

}  // namespace appli
