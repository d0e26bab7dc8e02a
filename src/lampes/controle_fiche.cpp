// The lamp-type check: limits, unique roles, button ids and entries.
#include "lampes/controle_fiche.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "commun/texte.h"
#include "lampes/mouvements.h"

namespace lampes {

namespace {

// Normalises a lamp type step by step and stops at the first refusal. Texts are cut before they
// are tested, and channels are normalised before the rest, because the role check reads their
// final zones and the button entries are tested against them. Too many channels is a refusal,
// whereas wheel steps, patterns, buttons and gaits beyond their limits are cut off. The list
// version runs the same check on each type and keeps the accepted results.
constexpr std::size_t MAX_CANAUX = 64;
constexpr std::size_t MAX_CRANS = 32;
constexpr std::size_t MAX_MOTIFS = 32;
constexpr std::size_t MAX_BOUTONS = 12;
constexpr std::size_t MAX_ALLURES = 5;
constexpr std::uint8_t ZONE_MAX = 32;

struct RoleUnique {
  RoleCanal role;
  std::string_view libelle;
};

// Roles of which a lamp has at most one channel in zone 0, in the order they are checked.
constexpr std::array<RoleUnique, 7> ROLES_UNIQUES = {{
    {RoleCanal::pan, "Pan"},
    {RoleCanal::panFin, "Pan fin"},
    {RoleCanal::tilt, "Tilt"},
    {RoleCanal::tiltFin, "Tilt fin"},
    {RoleCanal::roueCouleurs, "Roue de couleurs"},
    {RoleCanal::motifs, "Motifs"},
    {RoleCanal::intensite, "Intensité"},
}};

// Only these colours must be unique within a zone; ambre and uv may repeat.
constexpr std::array<RoleCanal, 4> COULEURS_DE_MELANGE = {RoleCanal::rouge, RoleCanal::vert, RoleCanal::bleu,
                                                           RoleCanal::blanc};

FicheControlee refuser(std::string phrase) { return FicheControlee{std::nullopt, std::move(phrase)}; }

// The ranges are compared by hand so that the result does not depend on the locale; accented
// letters and spaces fail.
bool est_id_valable(std::string_view id) {
  if (id.empty()) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Roles that answer false have their zone reset to 0 by normaliser_canaux. Tilt answers true
// because its zone tells the head (0) from the arms (1 and above).
bool garde_sa_zone(RoleCanal r) {
  switch (r) {
    case RoleCanal::rouge:
    case RoleCanal::vert:
    case RoleCanal::bleu:
    case RoleCanal::blanc:
    case RoleCanal::ambre:
    case RoleCanal::uv:
    case RoleCanal::tilt:
      return true;
    default:
      return false;
  }
}

void normaliser_canaux(std::vector<Canal>& canaux) {
  for (std::size_t k = 0; k < canaux.size(); ++k) {
    Canal& c = canaux[k];
    c.nom = commun::couper_texte(c.nom, 40);
    // The default name uses the channel number, so an unnamed channel at index 2 becomes "Canal
    // 3".
    if (c.nom.empty()) c.nom = "Canal " + std::to_string(k + 1);
    // Zones above the limit are clamped, not refused: red channels sent in zones 32 and 40 both
    // end in 32, and the role check then refuses them as duplicates.
    c.zone = garde_sa_zone(c.role) ? std::min(c.zone, ZONE_MAX) : std::uint8_t{0};
  }
}

std::size_t compter(const std::vector<Canal>& canaux, RoleCanal role, std::uint8_t zone) {
  return static_cast<std::size_t>(std::count_if(
      canaux.begin(), canaux.end(), [&](const Canal& c) { return c.role == role && c.zone == zone; }));
}

std::optional<std::string> refus_des_roles(const std::vector<Canal>& canaux) {
  // A pan has zone 0 by now whatever was sent, so two pans are always refused. Tilts in zone 1 and
  // above are arms and are not counted.
  for (const auto& r : ROLES_UNIQUES)
    if (compter(canaux, r.role, 0) > 1)
      return "Deux canaux « " + std::string(r.libelle) + " » : une lampe n'en a qu'un. Mettez l'autre en « Fixe ».";
  for (RoleCanal couleur : COULEURS_DE_MELANGE)
    for (unsigned zone = 0; zone <= ZONE_MAX; ++zone)
      if (compter(canaux, couleur, static_cast<std::uint8_t>(zone)) > 1)
        return std::string(
            "Deux canaux de la même couleur dans la même zone : donnez-leur des zones différentes.");
  return std::nullopt;
}

void normaliser_roue(std::vector<Cran>& roue) {
  // The list is cut before unnamed steps are dropped, so a 33rd step is lost even when an earlier
  // one is then removed.
  if (roue.size() > MAX_CRANS) roue.resize(MAX_CRANS);
  for (Cran& c : roue) c.nom = commun::couper_texte(c.nom, 30);
  std::erase_if(roue, [](const Cran& c) { return c.nom.empty(); });
}

void normaliser_motifs(std::vector<Motif>& motifs) {
  if (motifs.size() > MAX_MOTIFS) motifs.resize(MAX_MOTIFS);
  for (std::size_t i = 0; i < motifs.size(); ++i) {
    Motif& m = motifs[i];
    m.nom = commun::couper_texte(m.nom, 30);
    // An unnamed pattern is named rather than erased, so the others keep their rank; the one at
    // index 2 becomes "Motif 2".
    if (m.nom.empty()) m.nom = i == 0 ? std::string("Sans motif") : "Motif " + std::to_string(i);
  }
}

// Keeps the entries that name an existing channel that is not blocked.
void filtrer_poses(std::vector<Pose>& poses, const std::vector<Canal>& canaux) {
  std::erase_if(poses, [&](const Pose& p) {
    // Channel numbers count from 1, and the range tests must come before the lookup. With 8
    // channels, 0 and 9 are dropped and 8 reads index 7.
    return p.canal < 1 || p.canal > canaux.size() || est_role_bloque(canaux[p.canal - 1].role);
  });
}

void normaliser_bouton(Bouton& b, std::size_t numero, const std::vector<Canal>& canaux) {
  b.nom = commun::couper_texte(b.nom, 40);
  b.id = commun::couper_texte(b.id, 30);
  // Buttons and movements share one list of rotations, so a button may not bear a movement's id;
  // it then gets one made from its place, such as "bouton3".
  if (b.id.empty() || est_id_mouvement(b.id)) b.id = "bouton" + std::to_string(numero);
  filtrer_poses(b.canaux, canaux);
  if (b.allures.size() > MAX_ALLURES) b.allures.resize(MAX_ALLURES);
  for (AllureBouton& a : b.allures) {
    a.nom = commun::couper_texte(a.nom, 20);
    filtrer_poses(a.canaux, canaux);
  }
  // This runs after the filter, so a gait whose entries were all dropped goes too.
  std::erase_if(b.allures, [](const AllureBouton& a) { return a.nom.empty() || a.canaux.empty(); });
  b.aide = commun::couper_texte(b.aide, 120);
}

bool ids_de_boutons_uniques(const std::vector<Bouton>& boutons) {
  for (std::size_t i = 0; i < boutons.size(); ++i)
    for (std::size_t j = i + 1; j < boutons.size(); ++j)
      if (boutons[i].id == boutons[j].id) return false;
  return true;
}

}  // namespace

FicheControlee controler_fiche(Profil p) {
  p.id = commun::couper_texte(p.id, 40);
  p.marque = commun::couper_texte(p.marque, 40);
  p.nom = commun::couper_texte(p.nom, 60);
  p.note = commun::couper_texte(p.note, 200);
  if (!est_id_valable(p.id)) return refuser("Cette fiche n'a pas d'identifiant valable.");
  if (p.nom.empty()) return refuser("Donnez un nom à la fiche.");
  if (p.canaux.empty() || p.canaux.size() > MAX_CANAUX)
    return refuser("Une fiche a de 1 à " + std::to_string(MAX_CANAUX) + " canaux.");
  normaliser_canaux(p.canaux);
  if (auto refus = refus_des_roles(p.canaux)) return refuser(std::move(*refus));
  normaliser_roue(p.roue);
  normaliser_motifs(p.motifs);
  if (p.boutons.size() > MAX_BOUTONS) p.boutons.resize(MAX_BOUTONS);
  // Numbers come from the place in the list before unusable buttons are erased: if the first is
  // dropped, the second still gets "bouton2".
  for (std::size_t n = 0; n < p.boutons.size(); ++n) normaliser_bouton(p.boutons[n], n + 1, p.canaux);
  std::erase_if(p.boutons, [](const Bouton& b) { return b.nom.empty() || b.canaux.empty(); });
  // Erased buttons cannot cause this refusal, but generated ids can: a first button sent as
  // "bouton2" clashes with a second one sent without an id.
  if (!ids_de_boutons_uniques(p.boutons)) return refuser("Deux boutons portent le même identifiant.");
  return FicheControlee{std::move(p), {}};
}

std::vector<Profil> garder_fiches_valables(std::vector<Profil> fiches) {
  std::vector<Profil> gardees;
  for (Profil& p : fiches) {
    FicheControlee c = controler_fiche(std::move(p));
    if (c.acceptee()) gardees.push_back(std::move(*c.fiche));
  }
  return gardees;
}

}  // namespace lampes
