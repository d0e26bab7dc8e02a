// The status snapshot `Apercu`: what really goes to the lamps (colours, strength, aim read
// back from the last frame), the box state, the blackout, the act and evening in play, the
// rhythm, the strobe and the running rotations; gathered under the program's lock order and
// written as compact JSON with its keys in declaration order.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "appli/en_jeu.h"
#include "appli/etat_ecoute.h"
#include "moteur/moteur.h"

namespace appli {
struct Appli;
}
namespace json {
class EcrivainCompact;
}

namespace lampes {

struct RythmeApercu {
  std::string source;  // "pc" or "telephone"
  std::uint64_t temps = 0;  // beats counted since the rhythm started
  std::optional<appli::EtatEcoute> ecoute;  // only when the PC drives it and a status is published
};

// Lamp id → running rotation ids in the order started; lamps in byte order of their ids,
// lamps without a running rotation left out.
using RotationsApercu = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct Apercu {
  std::string boitier;
  std::string boitierCode;
  bool branche = false;
  bool eteint = false;
  std::vector<moteur::EtatLampe> lampes;
  std::optional<appli::EtatSpectacle> spectacle;
  bool auRythme = false;
  std::optional<RythmeApercu> rythme;
  RotationsApercu rotations;
  std::optional<double> strobe;
  std::optional<appli::SoireeEnCours> soiree;
};

// Gathers the snapshot: the evening, the listening status and the box state each under its
// own lock, then the open act and the engine together, in that order.
Apercu construire_apercu(appli::Appli& appli);

// The running rotations as the snapshot lists them.
RotationsApercu rotations_apercu(const moteur::Rotations& rotations);

// The compact text of the whole snapshot.
std::string ecrire_apercu(const Apercu& a);

// Writers of the parts: the lamps and the act write their key and value inside an open
// object; the rhythm, the rotations and the evening write their value only.
void ecrire_lampes_apercu(json::EcrivainCompact& e, const std::vector<moteur::EtatLampe>& lampes);
void ecrire_spectacle_apercu(json::EcrivainCompact& e, const std::optional<appli::EtatSpectacle>& s);
void ecrire_rythme_apercu(json::EcrivainCompact& e, const RythmeApercu& r);
void ecrire_rotations_apercu(json::EcrivainCompact& e, const RotationsApercu& r);
void ecrire_soiree_apercu(json::EcrivainCompact& e, const appli::SoireeEnCours& s);
// The key and a 64-bit real, or null when there is none or it is not finite.
void ecrire_reel_facultatif(json::EcrivainCompact& e, std::string_view cle, std::optional<double> v);

}  // namespace lampes
