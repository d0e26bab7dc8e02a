// Rendering the lamps' settings of one frame into levels: which settings each lamp takes
// (scene, rotations), the effect of each placed lamp, the master level and blackout on
// dimmable channels, the merge of shared channels, and running buttons.
#include <cmath>

#include "moteur/effet.h"
#include "moteur/moteur.h"

namespace moteur {

namespace {
// One static instance lives until the program ends, so `reglages_` can keep its address from frame
// to frame.
const Reglage& reglage_defaut() {
  static const Reglage defaut{};
  return defaut;
}
}  // namespace

// Stores pointers, not copies, and clears the motorisation flags so that `rendre` cannot pick up
// an earlier frame's values. It has to come before `appliquer_rotations_lampes`, which would
// otherwise start from settings already rotated.
void Moteur::prendre_scene() {
  for (std::size_t i = 0; i < lampes_.size(); ++i) {
    reglages_[i] = scene_par_lampe_[i] ? scene_par_lampe_[i] : &reglage_defaut();
    motorisee_[i] = 0;
  }
}

void Moteur::appliquer_rotations_lampes() {
  if (rotations_.empty()) return;
  if (rotations_a_relire_) relire_rotations();
  for (std::size_t i = 0; i < lampes_.size(); ++i) {
    if (!rotations_par_lampe_[i]) continue;
    // The settings are copied before the pointer moves to the copy, so the rotations change the
    // copy and leave the scene or the shared default untouched.
    copies_[i] = *reglages_[i];
    reglages_[i] = &copies_[i];
    Motorisation& m = motorisations_[i];
    m.vider();
    appliquer_rotations_lampe(*lampes_[i].fiche, *rotations_par_lampe_[i], allure_par_lampe_[i], copies_[i], m);
    motorisee_[i] = 1;
  }
}

// `rendre` begins by zeroing the frame, so buttons written before it would be lost.
void Moteur::poser_boutons_rotations(Niveaux& f) {
  if (eteint_ || rotations_.empty()) return;
  if (rotations_a_relire_) relire_rotations();
  for (std::size_t i = 0; i < lampes_.size(); ++i) {
    const LampeMoteur& l = lampes_[i];
    if (!l.placee || !rotations_par_lampe_[i] || l.fiche->profil.boutons.empty()) continue;
    poser_boutons_lampe(*l.fiche, l.premier_canal, *rotations_par_lampe_[i], allure_par_lampe_[i], f);
  }
}

void Moteur::rendre(double t, Niveaux& f) {
  f.fill(0.0);
  // With `noir_` at 0.25 and `maitre_` at 0.8, k is 0.75 × 0.8 = 0.6; a full blackout makes it 0.
  const double k = (1.0 - noir_) * maitre_;
  for (std::size_t i = 0; i < lampes_.size(); ++i) {
    const LampeMoteur& l = lampes_[i];
    if (!l.placee) continue;
    const auto& canaux = l.fiche->profil.canaux;
    // A view on one buffer reused from lamp to lamp, so `valeurs_` must be at least as long as the
    // largest profile's channel list.
    const std::span<double> v(valeurs_.data(), canaux.size());
    calculer_effet(*l.fiche, *reglages_[i], motorisee_[i] ? &motorisations_[i] : nullptr, t, i, v);
    for (std::size_t j = 0; j < canaux.size(); ++j) {
      if (lampes::est_role_bloque(canaux[j].role)) continue;
      // With k at 0.6, a dimmable 200 becomes 120; a channel that is not dimmable keeps 200, even
      // in blackout.
      const double x = l.gradables[j] ? v[j] * k : v[j];
      double& niveau = f[l.premier_canal + j];
      // The highest level wins on a shared channel: 120 and 90 give 120, whatever the lamp order.
      // A NaN `x` fails the comparison and leaves a real level as it was.
      if (std::isnan(niveau) || x > niveau) niveau = x;
    }
  }
}

// Overwrites the same `reglages_` and `motorisee_` as the live frame and leaves pointers into
// `scene` behind, so `prendre_scene` must run again before the next live `rendre`. Master and
// blackout still apply here.
Niveaux Moteur::trame_de_scene(const Scene& scene, double t) {
  for (std::size_t i = 0; i < lampes_.size(); ++i) {
    const auto it = scene.find(lampes_[i].id);
    reglages_[i] = it == scene.end() ? &reglage_defaut() : &it->second;
    motorisee_[i] = 0;
  }
  Niveaux f;
  rendre(t, f);
  return f;
}

}  // namespace moteur
