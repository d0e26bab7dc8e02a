// Analysis of a lamp type: wheel order and the positions of its driven channels.
#include "lampes/fiche_analysee.h"

#include <algorithm>
#include <utility>

namespace lampes {

namespace {

// Works out once the channel positions that other code would otherwise search for. The wheel is
// sorted, the number of colour zones is found, then each driven role is looked up as the first
// channel with that role and zone. Colour tests rest on the role codes: 1 to 6 are the colours,
// and 1 to 3 are red, green and blue.
bool est_role_de_couleur(RoleCanal r) { return code_role(r) >= 1 && code_role(r) <= 6; }

PositionFacultative premier(const std::vector<Canal>& canaux, RoleCanal role, std::uint8_t zone) {
  for (std::size_t i = 0; i < canaux.size(); ++i)
    if (canaux[i].role == role && canaux[i].zone == zone) return i;
  return std::nullopt;
}

std::vector<PositionCanal> positions_des_bras(const std::vector<Canal>& canaux) {
  std::vector<std::pair<std::uint8_t, PositionCanal>> bras;
  for (std::size_t i = 0; i < canaux.size(); ++i)
    if (canaux[i].role == RoleCanal::tilt && canaux[i].zone != 0) bras.emplace_back(canaux[i].zone, i);
  // Pairs compare by zone, then by position: tilts at position 3 in zone 2, and at 7 and 5 in zone
  // 1, give 5, 7, 3.
  std::sort(bras.begin(), bras.end());
  std::vector<PositionCanal> positions;
  for (const auto& b : bras) positions.push_back(b.second);
  return positions;
}

}  // namespace

FicheAnalysee analyser_fiche(Profil p) {
  std::stable_sort(p.roue.begin(), p.roue.end(), [](const Cran& a, const Cran& b) { return a.valeur < b.valeur; });
  FicheAnalysee f;
  // This refers into `p`, so `p` may be moved into the result only after the last search.
  const auto& c = p.canaux;
  for (const Canal& canal : c)
    if (est_role_de_couleur(canal.role)) f.nombre_zones = std::max<std::size_t>(f.nombre_zones, canal.zone);
  f.bras = positions_des_bras(c);
  f.intensite = premier(c, RoleCanal::intensite, 0);
  f.roue_couleurs = premier(c, RoleCanal::roueCouleurs, 0);
  f.motifs = premier(c, RoleCanal::motifs, 0);
  f.pan = premier(c, RoleCanal::pan, 0);
  f.pan_fin = premier(c, RoleCanal::panFin, 0);
  f.tilt = premier(c, RoleCanal::tilt, 0);
  f.tilt_fin = premier(c, RoleCanal::tiltFin, 0);
  f.rouge = premier(c, RoleCanal::rouge, 0);
  f.vert = premier(c, RoleCanal::vert, 0);
  f.bleu = premier(c, RoleCanal::bleu, 0);
  f.blanc = premier(c, RoleCanal::blanc, 0);
  // Zones without channels still get an entry, which keeps the index equal to zone - 1: colours in
  // zones 1 and 3 give three entries, the second one empty.
  for (std::size_t z = 1; z <= f.nombre_zones; ++z) {
    const auto zone = static_cast<std::uint8_t>(z);
    f.zones_couleur.push_back(CouleursZone{premier(c, RoleCanal::rouge, zone), premier(c, RoleCanal::vert, zone),
                                           premier(c, RoleCanal::bleu, zone), premier(c, RoleCanal::blanc, zone)});
  }
  // Every zone counts here, so a lamp with red only in zone 1 has no `rouge` position and yet is
  // not `sans_rvb`.
  f.sans_rvb = std::none_of(c.begin(), c.end(), [](const Canal& canal) {
    return code_role(canal.role) >= 1 && code_role(canal.role) <= 3;
  });
  f.profil = std::move(p);
  return f;
}

bool est_canal_gradable(const FicheAnalysee& f, PositionCanal n) {
  // at() throws std::out_of_range when `n` is not a position of the type.
  const RoleCanal role = f.profil.canaux.at(n).role;
  if (f.intensite) return role == RoleCanal::intensite;
  return est_role_de_couleur(role);
}

}  // namespace lampes
