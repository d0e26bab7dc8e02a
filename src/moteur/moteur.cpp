// The engine's state and the operations that change it: patch, scene, act, levels,
// strobe, tests, rotations and gaits. The rhythm is in moteur_rythme.cpp, the frame in
// calcul_trame.cpp.
#include "moteur/moteur.h"

#include <algorithm>
#include <cmath>

#include "commun/temps.h"
#include "lampes/capacites.h"
#include "lampes/mouvements.h"
#include "moteur/calcul.h"

namespace moteur {

namespace {

// Holds the engine's state and applies each request to it at once; the frame computation reads the
// result later. Changes of picture are softened by copying the last computed levels as the start
// of a fade. The per-lamp caches hold pointers into the scene, rotations and gaits, so a new scene
// or patch must end in rebuilding them, and a change of rotations must raise the flag for reading
// them again. Levels from outside pass through this clamp, where a value that is not a number
// becomes 0.
double borner_niveau(double x) { return std::isnan(x) ? 0.0 : borner01(x); }

}  // namespace

Moteur::Moteur(std::vector<LampeMoteur> lampes, Scene scene, double maitre, Horloge horloge)
    : horloge_(std::move(horloge)), lampes_(std::move(lampes)), scene_(std::move(scene)), maitre_(borner_niveau(maitre)) {
  // The clock starts here, so times held by the engine are relative to this instant.
  debut_ = horloge_();
  canaux_discrets_ = marquer_canaux_discrets(lampes_);
  canaux_gradables_ = marquer_canaux_gradables(lampes_);
  marquer_canaux_a_zero();
  valeurs_.resize(NOMBRE_CANAUX);
  // Comes last because it stores pointers into scene_ and sizes the buffers from lampes_, both of
  // which must be in their final place.
  reconstruire_caches();
}

// Resolves ids to pointers once, so rendering can go by lamp index. The pointers lead into
// rotations_ and allures_ and go stale when those change, hence the flag. An empty list is stored
// as null, the same as no entry.
void Moteur::relire_rotations() {
  rotations_a_relire_ = false;
  rotations_par_lampe_.assign(lampes_.size(), nullptr);
  allure_par_lampe_.assign(lampes_.size(), nullptr);
  for (std::size_t i = 0; i < lampes_.size(); ++i) {
    const auto r = rotations_.find(lampes_[i].id);
    if (r != rotations_.end() && !r->second.empty()) rotations_par_lampe_[i] = &r->second;
    const auto a = allures_.find(lampes_[i].id);
    if (a != allures_.end()) allure_par_lampe_[i] = &a->second;
  }
}

Moteur creer_moteur(const std::vector<lampes::LampeLue>& lampes, const lampes::BibliothequeFiches& b, Scene scene,
                    double maitre, Horloge horloge) {
  return Moteur(preparer_lampes_moteur(lampes, b), std::move(scene), maitre, std::move(horloge));
}

Moteur creer_moteur(const std::vector<lampes::LampeLue>& lampes, const lampes::BibliothequeFiches& b, Scene scene,
                    double maitre) {
  return creer_moteur(lampes, b, std::move(scene), maitre, [] { return commun::secondes_monotones(); });
}

double Moteur::maintenant() const { return horloge_() - debut_; }

// ---- caches ----

void Moteur::reconstruire_caches() {
  const std::size_t n = lampes_.size();
  scene_par_lampe_.assign(n, nullptr);
  representant_.resize(n);
  // The keys are views of the ids in lampes_, which stays unchanged during this call.
  std::map<std::string_view, std::size_t> dernier;
  for (std::size_t i = 0; i < n; ++i) {
    const auto it = scene_.find(lampes_[i].id);
    if (it != scene_.end()) scene_par_lampe_[i] = &it->second;
    dernier[lampes_[i].id] = i;
  }
  // Lamps sharing an id all point to the last of them: ids A, B, A give 2, 1, 2. A second pass is
  // needed because the last index is known only after the first.
  for (std::size_t i = 0; i < n; ++i) representant_[i] = dernier[lampes_[i].id];
  recalculer_suivi_rythme();
  rotations_changees();
  reglages_.resize(n);
  copies_.resize(n);
  motorisations_.resize(n);
  motorisee_.resize(n);
}

// Replacing the scene invalidates the cached pointers to its entries, so scene_ should not be
// assigned without this rebuild.
void Moteur::changer_scene(Scene scene) {
  scene_ = std::move(scene);
  reconstruire_caches();
}

void Moteur::demarrer_fondu(double debut, double duree) { fondu_ = Fondu{trame_calcul_, debut, duree}; }

// Returns the first lamp with this id, whereas representant_ holds the last. The pointer is good
// only until lampes_ is replaced.
const LampeMoteur* Moteur::trouver_lampe(std::string_view id) const {
  for (const LampeMoteur& l : lampes_) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

// ---- patch ----

void Moteur::mettre_a_jour_lampes(const std::vector<lampes::LampeLue>& lampes, const lampes::BibliothequeFiches& b) {
  lampes_ = preparer_lampes_moteur(lampes, b);
  canaux_discrets_ = marquer_canaux_discrets(lampes_);
  canaux_gradables_ = marquer_canaux_gradables(lampes_);
  marquer_canaux_a_zero();
  // The memories are keyed by first channel, and after a new patch that channel may belong to
  // another lamp.
  coupures_.fill(Coupure{});
  for (auto it = rotations_.begin(); it != rotations_.end();) {
    const LampeMoteur* l = trouver_lampe(it->first);
    if (l) {
      const auto possibles = lampes::mouvements_possibles(*l->fiche);
      // The lamp's type may have changed, so rotations it no longer offers are dropped; a lamp
      // that has gone or has none left loses its entry below.
      std::erase_if(it->second, [&](const std::string& id) {
        return std::none_of(possibles.begin(), possibles.end(), [&](const lampes::RotationPossible& p) { return p.id == id; });
      });
    }
    if (!l || it->second.empty()) {
      it = rotations_.erase(it);
    } else {
      ++it;
    }
  }
  reconstruire_caches();
}

void Moteur::marquer_canaux_retires(const std::vector<lampes::LampeLue>& retirees, const lampes::BibliothequeFiches& b) {
  // Replaces the previous set instead of adding to it, so pass all removed lamps in each call.
  canaux_retires_ = marquer_canaux_bloques(preparer_lampes_moteur(retirees, b));
  marquer_canaux_a_zero();
}

// Joins two sources, the current patch and the removed lamps, so it must run again when either
// changes.
void Moteur::marquer_canaux_a_zero() {
  canaux_a_zero_ = marquer_canaux_bloques(lampes_);
  for (std::size_t c = 0; c < NOMBRE_CANAUX; ++c) canaux_a_zero_[c] = canaux_a_zero_[c] || canaux_retires_[c];
}

// ---- scene ----

void Moteur::poser_scene(Scene scene, double fondu, double debut) {
  // A duration that is not a number fails this test and gives an immediate change.
  if (fondu > 0.01) {
    demarrer_fondu(debut, fondu);
  } else {
    fondu_.reset();
  }
  rythme_.reset();
  changer_scene(std::move(scene));
  ++revision_;
}

void Moteur::poser_scene_maintenant(Scene scene, double fondu) { poser_scene(std::move(scene), fondu, maintenant()); }

void Moteur::stocker_scene(Scene scene) {
  changer_scene(std::move(scene));
  ++revision_;
}

// Leaves blackout, strobe, rhythm and any act as they were.
void Moteur::restaurer(Scene scene, double maitre, double volume) {
  fondu_.reset();
  changer_scene(std::move(scene));
  maitre_ = borner_niveau(maitre);
  volume_ = borner_niveau(volume);
  rotations_.clear();
  rotations_changees();
  effacer_essai();
  ++revision_;
}

// ---- act ----

void Moteur::poser_acte(std::unique_ptr<ActeEnCours> acte) {
  transition_.reset();
  if (acte) {
    eteint_ = false;
    rythme_.reset();
    strobe_.reset();
    ++revision_;
    // Forgets the old act's music position, so the new one is not compared with it.
    memoire_position_ = MemoirePosition{};
    acte_ = std::move(acte);
  } else if (acte_) {
    demarrer_fondu(maintenant(), 1.0);
    eteint_ = true;
    acte_.reset();
  }
}

// Unlike poser_acte, this keeps blackout, rhythm and strobe as they are and counts no change. It
// records the levels and darkness on show, to cross-fade from them over 1.5 s.
void Moteur::reprendre_acte(std::unique_ptr<ActeEnCours> acte) {
  if (!acte) return;
  transition_ = TransitionActe{trame_calcul_, maintenant(), 1.5, noir_};
  acte->regler_volume(static_cast<float>(volume_));
  memoire_position_ = MemoirePosition{};
  acte_ = std::move(acte);
}

void Moteur::lacher_acte() {
  acte_.reset();
  transition_.reset();
}

// Fades from the act's last picture without asking for blackout, unlike poser_acte with null;
// lacher_acte drops the act with no fade at all.
void Moteur::finir_acte(double duree) {
  transition_.reset();
  if (!acte_) return;
  acte_.reset();
  demarrer_fondu(maintenant(), duree);
}

// ---- levels, blackout, strobe ----

void Moteur::regler_maitre(double maitre) { maitre_ = borner_niveau(maitre); }
void Moteur::regler_volume(double volume) { volume_ = borner_niveau(volume); }

void Moteur::eteindre(bool eteint) {
  if (eteint) {
    // A rhythm driven by the telephone is left in place.
    if (rythme_ && rythme_->source == SourceRythme::pc) arreter_rythme(maintenant());
    ++revision_;
  }
  eteint_ = eteint;
}

void Moteur::regler_strobe(std::optional<double> flashs_par_seconde) {
  if (flashs_par_seconde) {
    // Rates are held to 1 to 12 flashes per second: 20 becomes 12, while infinity or not a number
    // becomes 1. The finite check comes first because clamping would let not a number through.
    const double r = std::isfinite(*flashs_par_seconde) ? std::clamp(*flashs_par_seconde, 1.0, 12.0) : 1.0;
    // Only starting the strobe lifts the blackout and drops the fade; changing the rate of a
    // running one leaves both alone.
    if (!strobe_) {
      eteint_ = false;
      fondu_.reset();
    }
    strobe_ = r;
  } else if (strobe_) {
    strobe_.reset();
    demarrer_fondu(maintenant(), 0.3);
  }
}

// ---- tests ----

void Moteur::effacer_essai() {
  essai_.reset();
  essai_brut_.reset();
  repere_.reset();
}

void Moteur::poser_essai(std::optional<std::string> id, std::vector<std::uint8_t> valeurs) {
  if (!id) {
    essai_.reset();
    return;
  }
  essai_ = EssaiLampe{std::move(*id), std::move(valeurs)};
}

void Moteur::poser_essai_brut(std::optional<std::uint16_t> adresse, std::vector<std::uint8_t> valeurs) {
  // Address 0 must be caught here, since the subtraction below would wrap; address 1 becomes
  // channel index 0.
  if (!adresse || *adresse == 0) {
    essai_brut_.reset();
    return;
  }
  if (valeurs.size() > 64) valeurs.resize(64);
  essai_brut_ = EssaiBrut{static_cast<std::size_t>(*adresse) - 1, std::move(valeurs)};
}

void Moteur::reperer(std::optional<std::string> id) {
  if (!id) {
    repere_.reset();
    return;
  }
  // Stores the end time on the engine's clock, so a repeated call starts the 4 s again.
  repere_ = CibleRepere{std::move(*id), maintenant() + 4.0};
}

// ---- bookkeeping ----

void Moteur::forcer_noir() {
  eteint_ = true;
  // Setting the darkness level along with the request makes the dark immediate instead of gradual.
  // Volume and gaits also keep their values.
  noir_ = 1.0;
  fondu_.reset();
  effacer_essai();
  // Goes through changer_scene so that no cached pointer to an old scene entry remains.
  changer_scene(Scene{});
  rotations_.clear();
  rotations_changees();
  rythme_.reset();
  strobe_.reset();
  acte_.reset();
  transition_.reset();
}

}  // namespace moteur
