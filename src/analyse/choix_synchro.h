// The synchro choices (`ChoixSynchro`): colour style, the user's colours, intensity,
// movements, lamps left alone, variant. Never refused: what does not fit falls back to
// the default field by field, silently.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace analyse {

using Couleur = std::array<std::uint8_t, 4>;

struct ChoixSynchro {
  std::string style = "chaleureux";    // "chaleureux", "fete", "elegant" or "perso"
  std::vector<Couleur> couleurs;       // the user's colours, for "perso"
  std::string intensite = "normale";   // "douce", "normale" or "forte"
  bool mouvements = true;              // the proposal may move lamps that can be pointed
  std::vector<std::string> sans;       // ids of lamps the synchro leaves alone
  std::uint32_t variante = 0;          // 0 is the reference proposal
  bool operator==(const ChoixSynchro&) const = default;
};

ChoixSynchro choix_synchro_par_defaut();

// Normalises in place: names outside their lists fall back, repeated colours and ids are
// removed, at most 4 colours and 64 ids, "perso" only with 2 colours or more. A second
// call changes nothing.
void ranger_choix_synchro(ChoixSynchro& c);

// True when the choice equals the default one (the document then leaves "synchro" out).
bool synchro_par_defaut(const ChoixSynchro& c);

}  // namespace analyse
