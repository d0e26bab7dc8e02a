// Describing the room's lamps for the synchro and ranking them on the plan.
#include "analyse/lampes_synchro.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "commun/reels.h"
#include "lampes/capacites.h"

namespace analyse {

// Describes each lamp from its sheet and its scene setting, then numbers the lamps along the plan
// within their family. The family is tested in a fixed order: a lamp that can be pointed counts as
// such even with several zones, and zones come before colour. Ranking needs the finished list,
// since a lamp's rank depends on the others of its family.
FamilleLampe famille_de(const LampeSynchro& l) {
  if (l.pointe) return FamilleLampe::orientable;
  if (l.zones > 1) return FamilleLampe::multizone;
  if (l.couleur == ModeCouleur::aucune) return FamilleLampe::teinte;
  return FamilleLampe::couleur;
}

namespace {

std::optional<LampeSynchro> decrire_lampe_synchro(const lampes::LampeLue& lampe,
                                                  const lampes::BibliothequeFiches& bibliotheque,
                                                  const moteur::Scene& scene) {
  const lampes::FichePartagee fiche = lampes::trouver_fiche(bibliotheque, lampe.profil);
  // A lamp whose sheet is not found is left out of the result.
  if (!fiche) return std::nullopt;
  LampeSynchro l;
  l.id = lampe.id;
  l.nom = lampe.nom;
  // A lamp absent from the scene keeps `reglage` empty, which `position_de_scene` tests.
  if (const auto it = scene.find(lampe.id); it != scene.end()) l.reglage = it->second;
  const lampes::Capacites capacites = lampes::lister_moteurs(*fiche);
  if (capacites.couleur == "roue") {
    l.couleur = ModeCouleur::roue;
    for (const lampes::Cran& cran : capacites.roue) l.roue.push_back(cran.couleur);
  } else if (capacites.couleur == "libre") {
    l.couleur = ModeCouleur::libre;
  } else {
    l.couleur = ModeCouleur::aucune;
  }
  l.zones = capacites.zones;
  l.bras = capacites.bras;
  l.pointe = capacites.pointe;
  return l;
}

// The plan key of a lamp: `x` of its own entry; +infinity when it has none or it is not finite.
float cle_sur_plan(const LampeSynchro& l, const lampes::Plan& plan) {
  const auto it = plan.find(l.id);
  // Infinity ranks such a lamp after those with a place.
  if (it == plan.end() || !std::isfinite(it->second.x)) return std::numeric_limits<float>::infinity();
  return it->second.x;
}

}  // namespace

void classer_sur_plan(std::vector<LampeSynchro>& lampes, const lampes::Plan& plan) {
  // Ranks start at 0 in each family: colour lamps at x 0.8 and 0.2 get 1 and 0, and a lone
  // multizone lamp gets 0.
  for (const FamilleLampe famille : {FamilleLampe::couleur, FamilleLampe::multizone, FamilleLampe::orientable,
                                     FamilleLampe::teinte}) {
    struct Place {
      std::size_t position;
      float cle;
    };
    std::vector<Place> places;
    for (std::size_t i = 0; i < lampes.size(); ++i)
      if (famille_de(lampes[i]) == famille) places.push_back({i, cle_sur_plan(lampes[i], plan)});
    // Stable, so lamps with the same key, such as those without a place, keep their list order.
    std::stable_sort(places.begin(), places.end(),
                     [](const Place& a, const Place& b) { return commun::avant_ordre_total(a.cle, b.cle); });
    // Only `rang` changes; the lamps keep their positions in the vector.
    for (std::size_t j = 0; j < places.size(); ++j) lampes[places[j].position].rang = j;
  }
}

std::vector<LampeSynchro> lampes_pour_synchro(const std::vector<lampes::LampeLue>& lampes,
                                              const lampes::BibliothequeFiches& bibliotheque,
                                              const lampes::Plan& plan, const moteur::Scene& scene) {
  std::vector<LampeSynchro> resultat;
  for (const lampes::LampeLue& lampe : lampes)
    if (auto l = decrire_lampe_synchro(lampe, bibliotheque, scene)) resultat.push_back(std::move(*l));
  classer_sur_plan(resultat, plan);
  return resultat;
}

namespace {

float dans_la_scene(float v) {
  // Must come before the clamp, which would let NaN through and turn infinity into an edge.
  if (!std::isfinite(v)) return 0.5f;
  return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

PositionScene position_de_scene(const LampeSynchro& lampe) {
  if (!lampe.reglage) return {};
  return {dans_la_scene(lampe.reglage->x), dans_la_scene(lampe.reglage->y)};
}

}  // namespace analyse
