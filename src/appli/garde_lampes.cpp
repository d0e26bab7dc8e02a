// The lamp-holding guard: the open act's music state and the evening in play.
#include "appli/garde_lampes.h"

#include "appli/appli.h"

namespace appli {

bool acte_joue(Appli& appli) { return acte_joue(*appli.acte_en_jeu.verrouiller()); }

bool acte_joue(const std::unique_ptr<ActeEnJeu>& acte) {
  if (!acte) return false;
  const LectureMusique l = acte->lecture();
  return !l.en_pause && l.son_en_attente;
}

std::string texte_garde_lampes(Appli& appli) {
  const auto soiree = appli.soiree_en_jeu.verrouiller();
  if (*soiree && !(*soiree)->finie()) return kSoireeGardeLampes;
  return kActeGardeLampes;
}

std::optional<std::string> refus_lampes_gardees(Appli& appli) {
  if (!acte_joue(appli)) return std::nullopt;
  return texte_garde_lampes(appli);
}

}  // namespace appli
