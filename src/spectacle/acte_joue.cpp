// The act stage of a frame: the music's volume after the end, then frames, cue marks, or cue
// marks with lanes.
#include "spectacle/acte_joue.h"

#include <algorithm>
#include <cmath>

#include "lampes/profil.h"
#include "moteur/calcul.h"
#include "moteur/effet.h"

namespace spectacle {

namespace {

// The light levels of an act follow the position of its music, read once per frame by calculer.
// That method sets the volume, then either interpolates stored steps, takes the scene of the
// current cue, or lays the lanes' blocks over that cue's levels. Lanes are blended lamp by lamp in
// scratch buffers kept between calls, so one object must not compute two frames at once. The
// engine's position memory tells how long the music has stood still.
const moteur::Scene& scene_vide() {
  static const moteur::Scene vide;
  return vide;
}

// Adjacent blocks: gaps of 0.02 s or less count as none.
constexpr double JOINTURE = 0.02;
constexpr double FONDU_SENSIBLE = 0.01;

// The ranges here and in saute_quand_allume rest on the numbering of code_role; renumbering the
// roles would change which channels follow the movement clock and which ones jump.
bool est_role_mouvement(lampes::RoleCanal r) {
  const std::uint8_t code = lampes::code_role(r);
  return code >= 8 && code <= 11;
}

bool saute_quand_allume(lampes::RoleCanal r) {
  const std::uint8_t code = lampes::code_role(r);
  return code == 7 || (code >= 12 && code <= 18);
}

// Dark means that no dimmable channel reaches 0.5, so a lamp without dimmable channels counts as
// dark.
bool sombre(const moteur::LampeMoteur& l, std::span<const double> v) {
  for (std::size_t j = 0; j < v.size(); ++j)
    if (l.gradables[j] && v[j] >= 0.5) return false;
  return true;
}

void agrandir(std::vector<double>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

}  // namespace

ActeJoue::ActeJoue(ContenuPartage contenu, std::shared_ptr<son::SortieMusique> sortie, double fin)
    : contenu_(std::move(contenu)), sortie_(std::move(sortie)), fin_(fin) {}

// The former content goes back to the caller, who thereby decides when to let go of it.
ContenuPartage ActeJoue::echanger_contenu(ContenuPartage contenu) {
  std::swap(contenu_, contenu);
  return contenu;
}

void ActeJoue::calculer(moteur::Moteur& m, double t, moteur::Niveaux& f) {
  const double pos = sortie_->lire_position();
  // The volume starts to drop 2 s after fin_ and settles at 35 % three seconds later. With fin_ at
  // 100, position 103.5 gives x = 0.325, thus 67.5 % of the engine's volume. A fin_ of 0 turns
  // this off.
  const double x = fin_ > 0 ? 0.65 * moteur::borner01((pos - fin_ - 2.0) / 3.0) : 0.0;
  sortie_->regler_volume(static_cast<float>((1.0 - x) * m.volume()));
  switch (contenu_->sorte()) {
    case ContenuActe::Sorte::trames: calculer_trames(m, pos, f); break;
    case ContenuActe::Sorte::reperes: f = trame_des_reperes(m, contenu_->reperes(), pos, t); break;
    case ContenuActe::Sorte::voies:
      // The cue levels must be in f first, since the lanes blend with what they find there.
      f = trame_des_reperes(m, contenu_->reperes(), pos, t);
      poser_voies(m, pos, t, f);
      break;
  }
}

void ActeJoue::calculer_trames(const moteur::Moteur& m, double pos, moteur::Niveaux& f) const {
  const TablePas& p = contenu_->trames();
  const std::size_t n = p.pas_commences(pos);
  // Before the first step the whole frame is zero, including channels that are not dimmable.
  if (n == 0) {
    f.fill(0.0);
    return;
  }
  const std::size_t s = n - 1;
  const double u = moteur::borner01((pos - p.debut(s)) / p.duree(s));
  const std::uint8_t* cur = p.valeurs(s);
  const std::uint8_t* prec = s > 0 ? p.valeurs(s - 1) : nullptr;
  const std::uint8_t* drapeaux = p.drapeaux(s);
  const double k = (1.0 - m.noir()) * m.maitre();
  const moteur::Masque& gradables = m.canaux_gradables();
  for (std::size_t c = 0; c < moteur::NOMBRE_CANAUX; ++c) {
    const double v = cur[c];
    const double u0 = prec ? prec[c] : 0.0;
    // A flagged channel glides from the previous step's value over the length of this step: from
    // 100 to 200, a quarter of the way gives 125. Without the flag it takes the new value at once.
    // The first step glides from 0.
    f[c] = drapeaux[c] ? u0 + (v - u0) * u : v;
    if (gradables[c]) f[c] *= k;
  }
}

// The cues must be sorted by time for the binary search. A cue placed exactly at pos has already
// begun, and before the first one the empty scene is used.
moteur::Niveaux trame_des_reperes(moteur::Moteur& m, const std::vector<Repere>& reperes, double pos, double t) {
  const auto apres = std::upper_bound(reperes.begin(), reperes.end(), pos,
                                      [](double p, const Repere& r) { return p < r.t; });
  const std::size_t n = static_cast<std::size_t>(apres - reperes.begin());
  if (n == 0) return m.trame_de_scene(scene_vide(), t);
  const Repere& r = reperes[n - 1];
  moteur::Niveaux f = m.trame_de_scene(r.scene, t);
  if (r.fondu > FONDU_SENSIBLE) {
    const double u = std::max(0.0, (pos - r.t) / r.fondu);
    if (u < 1.0) {
      // The fade leaves from the previous cue's scene, or from the empty scene for the first cue.
      // Discrete channels are not mixed and show the new scene from the start.
      const moteur::Niveaux p = m.trame_de_scene(n >= 2 ? reperes[n - 2].scene : scene_vide(), t);
      const double w = moteur::smoothstep(u);
      const moteur::Masque& discrets = m.canaux_discrets();
      for (std::size_t c = 0; c < moteur::NOMBRE_CANAUX; ++c)
        if (!discrets[c]) f[c] = p[c] + (f[c] - p[c]) * w;
    }
  }
  return f;
}

void ActeJoue::poser_voies(moteur::Moteur& m, double pos, double t, moteur::Niveaux& f) {
  moteur::MemoirePosition& memoire = m.memoire_position();
  // While the music moves, depuis stays at 0. If it stops, t goes on alone: still since t = 100,
  // depuis is 2 at t = 102, which keeps the effects running during a pause.
  if (pos != memoire.position_precedente) memoire.instant_position = t;  // NaN differs from all
  memoire.position_precedente = pos;
  const double depuis = std::max(0.0, t - memoire.instant_position);

  for (const Voie& voie : contenu_->voies()) {
    if (voie.muette || voie.blocs.empty()) continue;
    // Blocks must be sorted by start. A block holds from its start up to, but not including, its
    // end, and a later lane is laid over the result of earlier ones.
    const auto apres = std::upper_bound(voie.blocs.begin(), voie.blocs.end(), pos,
                                        [](double p, const Bloc& b) { return p < b.debut; });
    const std::size_t n = static_cast<std::size_t>(apres - voie.blocs.begin());
    if (n == 0) continue;
    const Bloc& b = voie.blocs[n - 1];
    const double fin = b.debut + b.duree;
    if (pos >= fin) continue;
    const double entree =
        b.arrivee > FONDU_SENSIBLE ? moteur::smoothstep(moteur::borner01((pos - b.debut) / b.arrivee)) : 1.0;
    double sortie = b.depart > FONDU_SENSIBLE ? moteur::smoothstep(moteur::borner01((fin - pos) / b.depart)) : 1.0;
    const Bloc* precedent = n >= 2 ? &voie.blocs[n - 2] : nullptr;
    // Only a block that touches this one is kept as precedent. A gap makes the block fade in from
    // the levels below instead.
    if (precedent && std::abs(b.debut - (precedent->debut + precedent->duree)) > JOINTURE) precedent = nullptr;
    if (n < voie.blocs.size() && std::abs(voie.blocs[n].debut - fin) <= JOINTURE) sortie = 1.0;
    // Between touching blocks the entry fade happens inside poser_bloc, from one block to the
    // other. Counting it here too would let the cue show through at the join. Likewise, a block
    // ending at 20 with a neighbour starting at 20.01 gets no exit fade.
    const double poids = precedent ? sortie : entree * sortie;

    const std::vector<moteur::LampeMoteur>& lampes = m.lampes();
    for (const std::string& id : voie.lampes) {
      const moteur::LampeMoteur* l = m.trouver_lampe(id);
      if (l == nullptr || !l->placee) continue;
      // The index comes from pointer subtraction, so trouver_lampe has to return an element of
      // this same vector.
      poser_bloc(m, static_cast<std::size_t>(l - lampes.data()), b, precedent, entree, poids, pos, depuis, f);
    }
  }
}

void ActeJoue::poser_bloc(const moteur::Moteur& m, std::size_t i, const Bloc& b, const Bloc* precedent, double entree,
                          double poids, double pos, double depuis, moteur::Niveaux& f) {
  const moteur::LampeMoteur& l = m.lampes()[i];
  const std::size_t n = l.fiche->profil.canaux.size();
  // The buffers only grow, and may be longer than this lamp needs; the spans below cut them to its
  // n channels.
  for (std::vector<double>* v : {&bloc_, &precedent_, &mouvement_, &melange_}) agrandir(*v, n);
  const std::span<double> v(bloc_.data(), n), p(precedent_.data(), n), mv(mouvement_.data(), n),
      mix(melange_.data(), n);
  const double k = (1.0 - m.noir()) * m.maitre();

  valeurs_bloc(l, i, b, pos, depuis, k, v, mv);
  // Past the entry fade the previous block no longer counts, and its effect is not computed.
  if (precedent && entree < 1.0) {
    valeurs_bloc(l, i, *precedent, pos, depuis, k, p, mv);
    melanger_valeurs(l, p, v, entree, mix);
    std::copy(mix.begin(), mix.end(), v.begin());
  }
  // p is used a second time, now for the levels already in the frame, so the mix with the previous
  // block has to be finished by here.
  for (std::size_t j = 0; j < n; ++j) p[j] = f[l.premier_canal + j];
  melanger_valeurs(l, p, v, poids, mix);
  const auto& canaux = l.fiche->profil.canaux;
  for (std::size_t j = 0; j < n; ++j)
    if (!lampes::est_role_bloque(canaux[j].role)) f[l.premier_canal + j] = mix[j];
}

void valeurs_bloc(const moteur::LampeMoteur& l, std::size_t i, const Bloc& b, double pos, double depuis, double k,
                  std::span<double> sortie, std::span<double> mouvement) {
  const moteur::Reglage& r = b.reglage;
  // The effect's clock starts with the block, whereas movement below is computed on the music's
  // own position. For a block starting at 10, position 12 gives 2 for colours and 12 for movement,
  // so movement runs on across touching blocks.
  moteur::calculer_effet(*l.fiche, r, nullptr, (pos - b.debut) + depuis, i, sortie);
  const auto& canaux = l.fiche->profil.canaux;
  if (r.mouvement != moteur::Mouvement::immobile || r.bras != moteur::Bras::immobiles) {
    moteur::calculer_effet(*l.fiche, r, nullptr, pos + depuis, i, mouvement);
    for (std::size_t j = 0; j < sortie.size(); ++j)
      if (est_role_mouvement(canaux[j].role)) sortie[j] = mouvement[j];
  }
  for (std::size_t j = 0; j < sortie.size(); ++j)
    if (l.gradables[j]) sortie[j] *= k;
}

// Dimmable channels always glide from a to b. The others follow the lit side when one side is
// dark, so a lamp coming up already has its new settings; if both are dark, b wins. With both lit,
// the roles that jump switch to b as soon as w exceeds 0, and the rest glide.
void melanger_valeurs(const moteur::LampeMoteur& l, std::span<const double> a, std::span<const double> b, double w,
                      std::span<double> sortie) {
  const bool a_sombre = sombre(l, a), b_sombre = sombre(l, b);
  const auto& canaux = l.fiche->profil.canaux;
  for (std::size_t j = 0; j < sortie.size(); ++j) {
    if (l.gradables[j]) {
      sortie[j] = a[j] + (b[j] - a[j]) * w;
    } else if (a_sombre) {
      sortie[j] = b[j];
    } else if (b_sombre) {
      sortie[j] = a[j];
    } else if (saute_quand_allume(canaux[j].role)) {
      sortie[j] = w > 0 ? b[j] : a[j];
    } else {
      sortie[j] = a[j] + (b[j] - a[j]) * w;
    }
  }
}

// The caller always gets a content back: its own when the swap is refused, the replaced one
// otherwise. The swap needs a running ActeJoue, and neither side may be made of frames.
ContenuPartage remplacer_contenu_acte(moteur::Moteur& m, ContenuPartage contenu) {
  auto* acte = dynamic_cast<ActeJoue*>(m.acte_en_cours());
  if (acte == nullptr || acte->fait_de_trames() || contenu->fait_de_trames()) return contenu;
  return acte->echanger_contenu(std::move(contenu));
}

}  // namespace spectacle
