// Colour pairs of the styles and their fitting to colour wheels.
#include "analyse/couleurs_synchro.h"

#include <cstdint>

namespace analyse {

namespace {

// Picks four colour pairs from a style, turns them by the variant and, for a lamp with a colour
// wheel, replaces each colour by a slot of that wheel. The pairs are first built unturned, so the
// variant works alike on the fixed tables and on the user's colours. Fitting to a lamp is a
// separate step that leaves the pairs themselves untouched.
constexpr Couleur ROUGE{255, 0, 0, 0}, ORANGE{255, 70, 0, 0}, AMBRE{255, 120, 0, 0}, VERT{0, 255, 0, 0},
    CYAN{0, 200, 255, 0}, BLEU{0, 0, 255, 0}, BLEU_NUIT{0, 10, 120, 0}, VIOLET{150, 0, 255, 0},
    UV{70, 0, 255, 0}, ROSE{255, 30, 120, 20}, BLANC_CHAUD{180, 95, 0, 230};

constexpr PairesStyle CHALEUREUX{{{AMBRE, ORANGE}, {BLANC_CHAUD, AMBRE}, {ORANGE, ROSE}, {ROUGE, AMBRE}}};
constexpr PairesStyle FETE{{{BLEU, ROSE}, {VIOLET, CYAN}, {ROUGE, ORANGE}, {VERT, BLEU}}};
constexpr PairesStyle ELEGANT{{{BLANC_CHAUD, AMBRE}, {VIOLET, BLEU_NUIT}, {BLEU_NUIT, BLANC_CHAUD}, {ROSE, VIOLET}}};

PairesStyle paires_non_tournees(const ChoixSynchro& choix) {
  if (choix.style == "fete") return FETE;
  if (choix.style == "elegant") return ELEGANT;
  if (choix.style == "perso" && !choix.couleurs.empty()) {
    const std::size_t n = choix.couleurs.size();
    PairesStyle p{};
    // Neighbours around the user's list: three colours 0, 1, 2 give 0-1, 1-2, 2-0, then 0-1 again.
    for (std::size_t i = 0; i < 4; ++i) p[i] = {choix.couleurs[i % n], choix.couleurs[(i + 1) % n]};
    return p;
  }
  return CHALEUREUX;
}

std::uint32_t distance(const Couleur& a, const Couleur& b) {
  std::uint32_t d = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const int e = int{a[i]} - int{b[i]};
    d += static_cast<std::uint32_t>(e * e);
  }
  return d;
}

}  // namespace

PairesStyle paires_du_style(const ChoixSynchro& choix) {
  const PairesStyle base = paires_non_tournees(choix);
  PairesStyle p{};
  // Variant 5 turns like variant 1: p[0] = base[1] and p[3] = base[0].
  for (std::size_t i = 0; i < 4; ++i) p[i] = base[(i + choix.variante % 4) % 4];
  return p;
}

std::size_t couleur_la_plus_proche(std::span<const Couleur> roue, const Couleur& couleur) {
  // Distance alone would prefer a pure blue slot for UV (70² = 4900) to the violet one (80² =
  // 6400).
  if (couleur == UV)
    for (std::size_t i = 0; i < roue.size(); ++i)
      if (roue[i] == VIOLET) return i;
  std::size_t meilleure = 0;
  for (std::size_t i = 1; i < roue.size(); ++i)
    if (distance(roue[i], couleur) < distance(roue[meilleure], couleur)) meilleure = i;
  return meilleure;
}

PaireCouleurs paire_de_couleurs(const LampeSynchro& lampe, const PaireCouleurs& paire) {
  if (lampe.couleur != ModeCouleur::roue || lampe.roue.empty()) return paire;
  const std::size_t n = lampe.roue.size();
  const std::size_t ia = couleur_la_plus_proche(lampe.roue, paire.a);
  std::size_t ib = couleur_la_plus_proche(lampe.roue, paire.b);
  // A wheel with a single slot gives the same colour twice, as (0 + 1) % 1 is 0.
  if (ia == ib) ib = (ia + 1) % n;
  return {lampe.roue[ia], lampe.roue[ib]};
}

}  // namespace analyse
