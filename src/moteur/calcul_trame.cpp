// One frame of the engine, in a fixed order: the idle rhythm, the blackout ramp, then
// the act, the strobe, the rhythm or the scene (with rotations, buttons and the scene
// fade), rounded once; then the wheels' dark cut, the identify blink, the lamp tests and
// the blocked channels on the bytes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "moteur/calcul.h"
#include "moteur/effet.h"
#include "moteur/moteur.h"

namespace moteur {

namespace {

// As the instant of the last wheel change it means "never": t minus it is infinite, so the 0.25 s
// test in couper_roues fails.
constexpr double MOINS_INFINI = -std::numeric_limits<double>::infinity();

// Full white at full strength, steady, pointing at the middle: what a found lamp shows.
Reglage reglage_repere() {
  Reglage r;
  r.allumee = true;
  r.couleur = COULEUR_ECLAIR;
  r.force = 100;
  return r;
}

// Overrides what the flash looks like but leaves position and movement alone, so a moving head
// flashes where it was already pointing.
void flasher(Reglage& r) {
  r.allumee = true;
  r.couleur = COULEUR_ECLAIR;
  r.force = 100;
  r.effet = Effet::fixe;
  r.motif = 0;
  r.dessin = Dessin::uni;
  r.passage = 0;
}

// The share of a fade done at t: smoothstep of the elapsed fraction (all done for a fade
// of no length).
double poids_fondu(double t, double debut, double duree) {
  // Written as a negation so that a duration that is not a number also counts as finished. For a
  // normal fade, a quarter of the time gives a weight of about 0.16 and half gives 0.5.
  if (!(duree > 0.0)) return 1.0;
  return smoothstep(borner01((t - debut) / duree));
}

bool est_role_couleur_ou_roue(lampes::RoleCanal role) {
  const std::uint8_t code = lampes::code_role(role);
  return (code >= 1 && code <= 6) || code == 13;
}

}  // namespace

Trame Moteur::calculer_trame(double t) {
  if (en_echec_) return trame_noire();
  // A time that is not finite is replaced by the previous one. The elapsed time is then 0, the
  // blackout ramp holds its place and t_precedent_ stays usable.
  if (!std::isfinite(t)) t = t_precedent_;
  try {
    Niveaux f{};
    calculer_niveaux(t, f);
    // Dropped only after the levels are computed, so the frame that reaches the end is still
    // blended, with weight 1.
    if (transition_ && t - transition_->debut >= transition_->duree) transition_.reset();
    // Keeps the unrounded levels from before the wheel cut, blink, tests and blocking;
    // derniere_trame_ keeps the bytes after them.
    trame_calcul_ = f;
    Trame b;
    for (std::size_t c = 0; c < NOMBRE_CANAUX; ++c) b[c] = octet_de_niveau(f[c]);
    finir_trame(t, b);
    derniere_trame_ = b;
    return b;
  } catch (...) {
    // A failed computation never leaves the lamps frozen on their last look: the engine
    // stays dark from now on, as a poisoned engine lock would.
    en_echec_ = true;
    trame_calcul_.fill(0.0);
    derniere_trame_ = trame_noire();
    return trame_noire();
  }
}

void Moteur::calculer_niveaux(double t, Niveaux& f) {
  // Runs before the branches below, so a rhythm idle for more than 6 s no longer shapes this very
  // frame.
  if (rythme_ && t - rythme_->activite > 6.0) arreter_rythme(t);

  // Time going backwards counts as 0 and a long gap as 0.5 s at most. The ramp takes one second in
  // all, so even after a stall it needs at least two frames to go from lit to dark.
  const double dt = std::min(0.5, std::max(0.0, t - t_precedent_));
  t_precedent_ = t;
  noir_ = eteint_ ? std::min(noir_ + dt, 1.0) : std::max(noir_ - dt, 0.0);

  // An act takes the whole frame: strobe, rhythm, scene, rotation buttons and scene fade are all
  // skipped while it plays.
  if (acte_) {
    etape_acte(t, f);
    return;
  }
  if (strobe_) {
    etape_strobe(t, f);
    return;
  }
  if (rythme_) {
    etape_rythme(t, f);
  } else {
    prendre_scene();
    appliquer_rotations_lampes();
    rendre(t, f);
  }
  // Placed before the fade, so the levels written here are blended with the old look like the
  // others.
  poser_boutons_rotations(f);
  appliquer_fondu_scene(t, f);
}

void Moteur::etape_acte(double t, Niveaux& f) {
  acte_->calculer(*this, t, f);
  if (!transition_) return;
  const TransitionActe& tr = *transition_;
  const double w = poids_fondu(t, tr.debut, tr.duree);
  // The starting levels already carry the blackout of their moment, so they are rescaled to the
  // present one. Taken at 0.2 and now at 0.6, they are multiplied by 0.4 / 0.8 = 0.5. A start in
  // full dark uses 1, which avoids dividing by zero.
  const double g = tr.noir < 1.0 ? borner01((1.0 - noir_) / (1.0 - tr.noir)) : 1.0;
  for (std::size_t c = 0; c < NOMBRE_CANAUX; ++c) {
    if (canaux_discrets_[c]) continue;
    const double base = canaux_gradables_[c] ? tr.depart[c] * g : tr.depart[c];
    f[c] = base + (f[c] - base) * w;
  }
}

void Moteur::etape_strobe(double t, Niveaux& f) {
  // Numbers the strobe periods. At a rate of 10, times 1.21 and 1.25 both fall in period 12 and
  // 1.31 in period 13.
  const std::int64_t p = vers_i64(std::floor(*strobe_ * t));
  const std::int64_t precedente = periode_strobe_;
  periode_strobe_ = p;

  // Tells whether anything is lit, through the rhythm or through the scene. If nothing is, the
  // loop below makes every lamp flash instead of leaving the strobe invisible.
  bool piece_allumee = rythme_ && (!rythme_->lampes || std::any_of(suit_rythme_.begin(), suit_rythme_.end(), [](char s) { return s != 0; }));
  prendre_scene();
  for (std::size_t i = 0; i < lampes_.size() && !piece_allumee; ++i) piece_allumee = reglages_[i]->allumee;
  for (std::size_t i = 0; i < lampes_.size(); ++i) {
    // The change is made on a copy and the pointer is moved to it, so the scene's own setting
    // stays as it was.
    Reglage& r = copies_[i];
    r = *reglages_[i];
    const bool suit = rythme_ && suit_rythme_[i];
    if (!piece_allumee || suit || r.allumee) {
      flasher(r);
    } else {
      r.allumee = false;
    }
    reglages_[i] = &r;
  }
  appliquer_rotations_lampes();
  rendre(t, f);
  // Only the first frame of a period is lit. In the others the dimmable channels go to 0 while the
  // rest keep their levels, so positions carry on in the dark.
  if (p == precedente) {
    for (std::size_t c = 0; c < NOMBRE_CANAUX; ++c) {
      if (canaux_gradables_[c]) f[c] = 0.0;
    }
  }
  poser_boutons_rotations(f);
}

void Moteur::etape_rythme(double t, Niveaux& f) {
  const EtatRythme& ry = *rythme_;
  // Negative when the last beat is dated after t; the strength then stays at its floor of 20.
  const double d = t - ry.dernier_battement;
  double force = 20.0;
  if (d >= 0.0) {
    // The decay follows the tempo within bounds: beats 0.5 s apart give 0.175 s. A full-force beat
    // starts at 100, is near 49 after that time and settles towards 20.
    const double constante = std::clamp(0.35 * ry.intervalle_battements, 0.08, 0.4);
    force = (std::exp(-d / constante) * ry.force_battement * 0.8 + 0.2) * 100.0;
  }
  const float force32 = static_cast<float>(force);

  prendre_scene();
  for (std::size_t i = 0; i < lampes_.size(); ++i) {
    if (!suit_rythme_[i]) continue;
    Reglage& r = copies_[i];
    r = *reglages_[i];
    // Lamps with the same representative ask for the same beat colour, so they change together.
    r.couleur = couleur_battement(representant_[i]);
    r.force = force32;
    r.allumee = true;
    r.effet = Effet::fixe;
    reglages_[i] = &r;
  }
  appliquer_rotations_lampes();
  rendre(t, f);
}

void Moteur::appliquer_fondu_scene(double t, Niveaux& f) {
  if (!fondu_) return;
  const Fondu& fd = *fondu_;
  const double w = poids_fondu(t, fd.debut, fd.duree);
  for (std::size_t c = 0; c < NOMBRE_CANAUX; ++c) {
    if (canaux_discrets_[c]) continue;
    f[c] = fd.depart[c] + (f[c] - fd.depart[c]) * w;
  }
  // Must come last: fd refers to the content of fondu_, which reset destroys.
  if (t - fd.debut >= fd.duree) fondu_.reset();
}

void Moteur::finir_trame(double t, Trame& b) {
  if (!(acte_ && acte_->fait_de_trames())) couper_roues(t, b);
  // From here each step overwrites the bytes of the one before, so a lamp test wins over the
  // blink.
  faire_clignoter_repere(t, b);
  appliquer_essais(b);
  bloquer_canaux(b);
}

void Moteur::couper_roues(double t, Trame& b) {
  for (const LampeMoteur& l : lampes_) {
    if (!l.placee || !l.fiche->intensite || !l.fiche->roue_couleurs) continue;
    const std::uint8_t w = b[l.premier_canal + *l.fiche->roue_couleurs];
    // The memory is kept by first channel, not by position in the lamp list.
    Coupure& memoire = coupures_[l.premier_canal];
    if (!memoire.connue) {
      memoire = Coupure{true, w, MOINS_INFINI};
    } else if (memoire.octet != w) {
      memoire.octet = w;
      memoire.instant = t;
    }
    // The wheel byte goes out at once while the dimmer stays at 0 for 0.25 s. A change at 10.0
    // keeps the lamp dark until 10.25, and another change in between restarts the delay.
    if (t - memoire.instant < 0.25) b[l.premier_canal + *l.fiche->intensite] = 0;
  }
}

void Moteur::faire_clignoter_repere(double t, Trame& b) {
  if (!repere_) return;
  if (t >= repere_->fin) {
    repere_.reset();
    return;
  }
  for (std::size_t i = 0; i < lampes_.size(); ++i) {
    const LampeMoteur& l = lampes_[i];
    if (!l.placee || l.id != repere_->id) continue;
    static const Reglage blanc = reglage_repere();
    const auto& canaux = l.fiche->profil.canaux;
    // Works in a shared buffer, which must hold at least as many values as the lamp has channels.
    const std::span<double> v(valeurs_.data(), canaux.size());
    calculer_effet(*l.fiche, blanc, nullptr, t, i, v);
    // Gives two blinks a second: a quarter of a second lit, a quarter dark.
    const bool allume = partie_fractionnaire(2.0 * t) < 0.5;
    for (std::size_t j = 0; j < canaux.size(); ++j) {
      std::uint8_t& octet = b[l.premier_canal + j];
      // Channels that match neither branch keep their byte, so finding a lamp does not make it
      // move.
      if (l.gradables[j]) {
        octet = allume ? octet_de_niveau(v[j]) : 0;
      } else if (est_role_couleur_ou_roue(canaux[j].role)) {
        octet = octet_de_niveau(v[j]);
      }
    }
    return;
  }
}

void Moteur::appliquer_essais(Trame& b) const {
  if (essai_) {
    for (const LampeMoteur& l : lampes_) {
      if (!l.placee || l.id != essai_->id) continue;
      const std::size_t n = l.fiche->profil.canaux.size();
      // Channels beyond the given values are set to 0, so the test decides the whole lamp and
      // nothing of the show remains on it.
      for (std::size_t j = 0; j < n; ++j) b[l.premier_canal + j] = j < essai_->valeurs.size() ? essai_->valeurs[j] : 0;
      break;
    }
  }
  if (essai_brut_ && essai_brut_->premier < NOMBRE_CANAUX) {
    const std::size_t s = essai_brut_->premier;
    // The start was checked above, so the subtraction cannot wrap. Five values starting two
    // channels before the end write only two.
    const std::size_t n = std::min(essai_brut_->valeurs.size(), NOMBRE_CANAUX - s);
    for (std::size_t j = 0; j < n; ++j) b[s + j] = essai_brut_->valeurs[j];
  }
}

// Blocked channels of placed lamps (laser, reset, forbidden) and of removed lamps, after
// every test: nothing can light them.
void Moteur::bloquer_canaux(Trame& b) const {
  for (std::size_t c = 0; c < NOMBRE_CANAUX; ++c) {
    if (canaux_a_zero_[c]) b[c] = 0;
  }
}

}  // namespace moteur
