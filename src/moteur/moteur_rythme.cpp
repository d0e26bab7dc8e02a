// The rhythm: the lamps follow beats heard by the PC or sent by a phone. Starting,
// beating, keeping alive and stopping.
#include <algorithm>
#include <cmath>

#include "moteur/calcul.h"
#include "moteur/hasard.h"
#include "moteur/moteur.h"

namespace moteur {

// Keeps one flag per position of lampes_, so it must run again whenever the lamps or the rhythm's
// set change. An absent set means every lamp follows; an empty set means none does.
void Moteur::recalculer_suivi_rythme() {
  suit_rythme_.assign(lampes_.size(), 0);
  if (!rythme_) return;
  for (std::size_t i = 0; i < lampes_.size(); ++i) {
    suit_rythme_[i] = !rythme_->lampes || rythme_->lampes->count(lampes_[i].id) > 0;
  }
}

bool Moteur::suit_le_rythme(std::string_view id) const {
  if (!rythme_) return false;
  return !rythme_->lampes || rythme_->lampes->count(std::string(id)) > 0;
}

// A first start fades in and builds a new state. A call during a running rhythm only swaps the
// source, the lamp set and the activity time, so the beat count and interval carry on without a
// jump.
void Moteur::lancer_rythme(double t, SourceRythme source, std::optional<std::vector<std::string>> lampes) {
  std::optional<std::set<std::string>> ensemble;
  if (lampes) ensemble.emplace(lampes->begin(), lampes->end());
  if (!rythme_) {
    demarrer_fondu(t, 0.5);
    EtatRythme r;
    r.source = source;
    r.lampes = std::move(ensemble);
    r.activite = t;
    rythme_ = std::move(r);
    eteint_ = false;
  } else {
    rythme_->source = source;
    rythme_->lampes = std::move(ensemble);
    rythme_->activite = t;
    // While a rhythm is already running, a source other than pc leaves eteint_ as it is.
    if (source == SourceRythme::pc) eteint_ = false;
  }
  recalculer_suivi_rythme();
}

bool Moteur::battre(SourceRythme source, double force) {
  if (!rythme_ || rythme_->source != source) return false;
  const double t = maintenant();
  const double d = t - rythme_->dernier_battement;
  // Smooths the beat interval: with 0.6 s stored and a gap of 0.5 s, it becomes 0.15 + 0.42 = 0.57
  // s. Gaps under 0.2 s or from 2 s up leave the interval alone, but the beat itself still counts.
  if (d >= 0.2 && d < 2.0) rythme_->intervalle_battements = 0.3 * d + 0.7 * rythme_->intervalle_battements;
  ++rythme_->battements;
  rythme_->dernier_battement = t;
  // A force that is NaN or infinite becomes a full beat; std::clamp alone would let NaN through.
  rythme_->force_battement = std::isfinite(force) ? std::clamp(force, 0.0, 1.0) : 1.0;
  rythme_->activite = t;
  return true;
}

void Moteur::arreter_rythme(double t) {
  if (!rythme_) return;
  rythme_.reset();
  demarrer_fondu(t, 1.0);
}

bool Moteur::arreter_rythme_de(SourceRythme source) {
  if (!rythme_ || rythme_->source != source) return false;
  arreter_rythme(maintenant());
  return true;
}

void Moteur::signe_de_vie_rythme(SourceRythme source) {
  if (rythme_ && rythme_->source == source) rythme_->activite = maintenant();
}

void Moteur::tenir_rythme(double secondes) {
  if (!rythme_ || rythme_->source != SourceRythme::pc) return;
  const double x = std::isnan(secondes) ? 0.0 : std::clamp(secondes, 0.0, 8.0);
  // The activity time may lie up to 8 s in the future. Taking the maximum means a short request
  // never cuts a longer hold already granted.
  rythme_->activite = std::max(rythme_->activite, maintenant() + x);
}

void Moteur::poser_lampes_rythme(const std::vector<std::string>& lampes) {
  if (!rythme_) return;
  // emplace replaces any former set, so a rhythm that covered every lamp is now limited to this
  // list.
  rythme_->lampes.emplace(lampes.begin(), lampes.end());
  recalculer_suivi_rythme();
}

// The beat colour of lamp i: a table colour drawn per beat (every fourth beat for a
// colour wheel), never the same on two consecutive steps.
Couleur4 Moteur::couleur_battement(std::size_t i) const {
  const LampeMoteur& lampe = lampes_[i];
  std::uint64_t n = rythme_->battements;
  // Integer division holds the step for four beats: beats 4 to 7 all give step 1.
  if (lampe.fiche->roue_couleurs) n /= 4;
  const std::uint64_t base = 0x525954484D45ull + static_cast<std::uint64_t>(i);
  const auto indice = [&](std::uint64_t pas) {
    // The draw depends only on the step and the lamp's position, so no colour has to be stored
    // between frames. A draw of 0.7 gives 5.6, hence entry 5; the mask keeps the index within
    // 0..7.
    return static_cast<std::uint8_t>(vers_i64(std::floor(uniforme(base + pas * PAS_G) * 8.0)) & 7);
  };
  std::uint8_t k = indice(n);
  if (n != 0 && k == indice(n - 1)) {
    const std::uint64_t z = base + n * PAS_G;
    k = static_cast<std::uint8_t>((k + 1 + vers_i64(std::floor(uniforme(z + 1) * 7.0))) & 7);
  }
  return TABLE_COULEURS[k];
}

}  // namespace moteur
