// The movement table and the reading of movement, arm and button ids.
#include "lampes/mouvements.h"

#include <array>

namespace lampes {

namespace {

// Classifies movement ids by two tests: a lookup in a constant table, then a strict parse of
// "bras" and a number. An id that passes neither is treated as a button. The label, sort and
// exclusion group come from the table or from that fallback, and no state changes between calls.
struct Mouvement {
  std::string_view id;
  std::string_view nom;
  std::string_view sorte;
  GroupeMouvement groupe;
};

constexpr std::array<Mouvement, 8> MOUVEMENTS = {{
    {"gaucheDroite", "Gauche-droite", "moteur", GroupeMouvement::axes_tete},
    {"hautBas", "Haut-bas", "moteur", GroupeMouvement::axes_tete},
    {"cercle", "Cercle", "figure", GroupeMouvement::figures_tete},
    {"huit", "En huit", "figure", GroupeMouvement::figures_tete},
    {"hasard", "Au hasard", "figure", GroupeMouvement::figures_tete},
    {"pied", "Le pied tourne", "moteur", GroupeMouvement::aucun},
    {"brasVague", "Bras en vague", "figure", GroupeMouvement::danses_bras},
    {"brasCiseaux", "Bras en ciseaux", "figure", GroupeMouvement::danses_bras},
}};

// The result points into the constant table, so it stays valid for the whole run; null means the
// id is not one of the eight.
const Mouvement* mouvement_de(std::string_view id) {
  for (const auto& m : MOUVEMENTS)
    if (m.id == id) return &m;
  return nullptr;
}

}  // namespace

std::optional<std::uint64_t> numero_de_bras(std::string_view id) {
  constexpr std::string_view prefixe = "bras";
  if (id.size() <= prefixe.size() || id.substr(0, prefixe.size()) != prefixe) return std::nullopt;
  const std::string_view chiffres = id.substr(prefixe.size());
  // Refusing a leading zero gives each arm one spelling: "bras1" is accepted, "bras01" and "bras0"
  // are not.
  if (chiffres.front() == '0') return std::nullopt;
  std::uint64_t n = 0;
  for (char c : chiffres) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto chiffre = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so n cannot wrap: 18446744073709551615 still passes, while a last
    // digit of 6 is refused.
    if (n > (UINT64_MAX - chiffre) / 10) return std::nullopt;
    n = n * 10 + chiffre;
  }
  return n;
}

bool est_id_mouvement(std::string_view id) {
  return mouvement_de(id) != nullptr || numero_de_bras(id).has_value();
}

RotationPossible decrire_mouvement(std::string_view id) {
  // "brasVague" and "brasCiseaux" are found here; they would fail the arm parse at their first
  // letter.
  if (const Mouvement* m = mouvement_de(id))
    return RotationPossible{std::string(m->id), std::string(m->nom), std::string(m->sorte)};
  return RotationPossible{std::string(id), std::string(id), numero_de_bras(id) ? "moteur" : "bouton"};
}

GroupeMouvement lire_mouvement(std::string_view id) {
  if (const Mouvement* m = mouvement_de(id)) return m->groupe;
  return numero_de_bras(id) ? GroupeMouvement::bras : GroupeMouvement::aucun;
}

// For numbers from 1 up, numero_de_bras reads the same number back from the id.
RotationPossible rotation_de_bras(std::uint64_t numero) {
  const std::string n = std::to_string(numero);
  return RotationPossible{"bras" + n, "Bras " + n, "moteur"};
}

}  // namespace lampes
