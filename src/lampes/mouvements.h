// The movements of lamps: the eight movement kinds, arm motors ("bras" and a number) and
// button ids, which share one namespace; their labels, sorts and exclusion groups.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lampes {

// One thing a lamp can turn on. `sorte` is "moteur", "figure" or "bouton".
struct RotationPossible {
  std::string id;
  std::string nom;
  std::string sorte;
  bool operator==(const RotationPossible&) const = default;
};

// Groups of rotations that exclude one another.
enum class GroupeMouvement : std::uint8_t {
  aucun = 0,         // the foot, a button, any other text
  axes_tete = 1,     // gaucheDroite, hautBas
  figures_tete = 2,  // cercle, huit, hasard
  bras = 3,          // one arm
  danses_bras = 4,   // brasVague, brasCiseaux
};

// N for "bras" followed by decimal digits without a leading 0 whose value fits in 64 bits.
std::optional<std::uint64_t> numero_de_bras(std::string_view id);

// True for the eight movement ids and for arm ids.
bool est_id_mouvement(std::string_view id);

// The label and sort of an id: the table's for the eight movements; for any other id the
// label is the id itself and the sort "moteur" for an arm id, else "bouton".
RotationPossible decrire_mouvement(std::string_view id);

// The exclusion group of an id.
GroupeMouvement lire_mouvement(std::string_view id);

// The arm entry "bras" N, labelled "Bras " N, sort "moteur".
RotationPossible rotation_de_bras(std::uint64_t numero);

}  // namespace lampes
