// The colours of the synchro: the four colour pairs of each style, turned by the choice's
// variant, and the fitting of a pair to a lamp whose colour comes from a wheel.
#pragma once
#include <array>
#include <cstddef>
#include <span>

#include "analyse/choix_synchro.h"
#include "analyse/lampes_synchro.h"

namespace analyse {

struct PaireCouleurs {
  Couleur a{};
  Couleur b{};
  bool operator==(const PaireCouleurs&) const = default;
};

using PairesStyle = std::array<PaireCouleurs, 4>;

// The style's four pairs ("fete", "elegant", "perso" with colours; anything else the warm
// table), pair i being the unturned pair (i + variante) mod 4.
PairesStyle paires_du_style(const ChoixSynchro& choix);

// The pair as this lamp can show it: unchanged unless it has a wheel with colours; then each
// colour goes to its nearest wheel slot, B to the next slot when both land on the same one.
PaireCouleurs paire_de_couleurs(const LampeSynchro& lampe, const PaireCouleurs& paire);

// The position, in a non-empty wheel, of the colour that stands for `couleur`: UV goes to
// the first violet when there is one, else the smallest squared distance, earlier on ties.
std::size_t couleur_la_plus_proche(std::span<const Couleur> roue, const Couleur& couleur);

}  // namespace analyse
