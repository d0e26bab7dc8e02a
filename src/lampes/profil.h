// The lamp-type record ("fiche") and its parts: channels with their roles, wheel slots,
// patterns, buttons and their gaits. Plain values; copies are deep.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lampes {

// Red, green, blue, white, one byte each.
using Couleur = std::array<std::uint8_t, 4>;

// The role of a channel; the code orders the roles, and a code above 15 marks a blocked
// channel that the program never drives.
enum class RoleCanal : std::uint8_t {
  intensite = 0,
  rouge = 1,
  vert = 2,
  bleu = 3,
  blanc = 4,
  ambre = 5,
  uv = 6,
  strobe = 7,
  pan = 8,
  panFin = 9,
  tilt = 10,
  tiltFin = 11,
  vitesseMoteurs = 12,
  roueCouleurs = 13,
  motifs = 14,
  fixe = 15,
  laser = 16,
  remiseAZero = 17,
  interdit = 18,
};
inline constexpr std::size_t NOMBRE_ROLES = 19;

enum class FormeLampe : std::uint8_t { projecteur = 0, lyre = 1, barre = 2, multiBras = 3, doubleTete = 4, autre = 5 };
inline constexpr std::size_t NOMBRE_FORMES = 6;

constexpr std::uint8_t code_role(RoleCanal r) { return static_cast<std::uint8_t>(r); }
// Blocked channels: laser, remiseAZero, interdit.
constexpr bool est_role_bloque(RoleCanal r) { return code_role(r) > 15; }

// The name by which a role or a shape is written in JSON.
std::string_view nom_role(RoleCanal r);
std::string_view nom_forme(FormeLampe f);
// The role or shape of that exact name (case counts), or nothing.
std::optional<RoleCanal> role_depuis_nom(std::string_view nom);
std::optional<FormeLampe> forme_depuis_nom(std::string_view nom);
// All names in code order (for reading errors).
const std::array<std::string_view, NOMBRE_ROLES>& noms_roles();
const std::array<std::string_view, NOMBRE_FORMES>& noms_formes();

struct Canal {
  std::string nom;
  RoleCanal role = RoleCanal::fixe;
  std::uint8_t zone = 0;   // 0 = whole lamp; 1, 2, … = one zone of a bar or one arm
  std::uint8_t repos = 0;  // value held when the program does not drive the channel
  bool operator==(const Canal&) const = default;
};

struct Cran {
  std::string nom;
  std::uint8_t valeur = 0;
  Couleur couleur{0, 0, 0, 0};
  bool operator==(const Cran&) const = default;
};

struct Motif {
  std::string nom;
  std::uint8_t valeur = 0;
  bool operator==(const Motif&) const = default;
};

// One channel value set by a button or a gait; `canal` counts from 1.
struct Pose {
  std::uint16_t canal = 0;
  std::uint8_t valeur = 0;
  bool operator==(const Pose&) const = default;
};

struct AllureBouton {
  std::string nom;
  std::vector<Pose> canaux;
  bool operator==(const AllureBouton&) const = default;
};

struct Bouton {
  std::string id;
  std::string nom;
  std::vector<Pose> canaux;
  std::vector<AllureBouton> allures;
  std::string aide;
  bool operator==(const Bouton&) const = default;
};

struct Profil {
  std::string id;
  std::string marque;
  std::string nom;
  std::string note;
  FormeLampe forme = FormeLampe::projecteur;
  std::vector<Canal> canaux;
  std::vector<Cran> roue;
  std::vector<Motif> motifs;
  std::vector<Bouton> boutons;
  bool operator==(const Profil&) const = default;
};

// A deep copy (every text and list new); the records are plain values, so this is a copy.
inline Profil copier_fiche(const Profil& p) { return p; }

}  // namespace lampes
