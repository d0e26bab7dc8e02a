// The channel values of a lamp's running buttons, from the gait its lamp chose.
#include "moteur/pose/rotations.h"

namespace moteur {

namespace {

// The reference points into the button itself and lives no longer than it does. A gait choice
// beyond the button's list falls back to the button's own poses.
const std::vector<lampes::Pose>& poses_du_bouton(const lampes::Bouton& bouton, const moteur::Allure* allure) {
  if (allure) {
    const auto it = allure->boutons.find(bouton.id);
    if (it != allure->boutons.end() && it->second < bouton.allures.size()) return bouton.allures[it->second].canaux;
  }
  return bouton.canaux;
}

const lampes::Bouton* trouver_bouton(const lampes::Profil& p, const std::string& id) {
  for (const lampes::Bouton& b : p.boutons) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

}  // namespace

void poser_boutons_lampe(const lampes::FicheAnalysee& f, std::size_t premier_canal,
                         const std::vector<std::string>& ids, const moteur::Allure* allure, Niveaux& niveaux) {
  const auto& canaux = f.profil.canaux;
  for (const std::string& id : ids) {
    const lampes::Bouton* bouton = trouver_bouton(f.profil, id);
    if (!bouton) continue;
    for (const lampes::Pose& pose : poses_du_bouton(*bouton, allure)) {
      // Channels count from 1 within the lamp, so 0 must be refused before the subtraction wraps
      // round.
      if (pose.canal == 0 || pose.canal > canaux.size()) continue;
      if (lampes::est_role_bloque(canaux[pose.canal - 1].role)) continue;
      // With premier_canal 10, channel 3 lands at index 12. When two running buttons share a
      // channel, the one started later wins.
      niveaux[premier_canal + pose.canal - 1] = pose.valeur;
    }
  }
}

}  // namespace moteur
