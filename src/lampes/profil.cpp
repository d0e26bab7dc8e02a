// Names of the channel roles and lamp shapes as JSON carries them.
#include "lampes/profil.h"

namespace lampes {

namespace {

// Maps roles and shapes to their JSON names and back through two constant tables. An entry's index
// is the enum code, so the tables must follow the enum order exactly: "laser" stands at index 16,
// the code of RoleCanal::laser.
constexpr std::array<std::string_view, NOMBRE_ROLES> NOMS_ROLES = {
    "intensite", "rouge", "vert", "bleu", "blanc", "ambre", "uv", "strobe", "pan", "panFin",
    "tilt", "tiltFin", "vitesseMoteurs", "roueCouleurs", "motifs", "fixe", "laser",
    "remiseAZero", "interdit"};

constexpr std::array<std::string_view, NOMBRE_FORMES> NOMS_FORMES = {
    "projecteur", "lyre", "barre", "multiBras", "doubleTete", "autre"};

// The index found is cast straight to the enum, which is valid because N equals the number of
// enumerators.
template <class E, std::size_t N>
std::optional<E> chercher(const std::array<std::string_view, N>& noms, std::string_view nom) {
  for (std::size_t i = 0; i < N; ++i)
    if (noms[i] == nom) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace

// Indexes without a range check, so the value must be a declared enumerator.
std::string_view nom_role(RoleCanal r) { return NOMS_ROLES[code_role(r)]; }
std::string_view nom_forme(FormeLampe f) { return NOMS_FORMES[static_cast<std::size_t>(f)]; }
std::optional<RoleCanal> role_depuis_nom(std::string_view nom) { return chercher<RoleCanal>(NOMS_ROLES, nom); }
std::optional<FormeLampe> forme_depuis_nom(std::string_view nom) { return chercher<FormeLampe>(NOMS_FORMES, nom); }
const std::array<std::string_view, NOMBRE_ROLES>& noms_roles() { return NOMS_ROLES; }
const std::array<std::string_view, NOMBRE_FORMES>& noms_formes() { return NOMS_FORMES; }

}  // namespace lampes
