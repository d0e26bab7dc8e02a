// Cue marks and the plan of passages of a proposal.
#include "analyse/reperes_synchro.h"

#include <algorithm>
#include <array>

#include "analyse/vitesses.h"
#include "commun/reels.h"

namespace analyse {

namespace {

using S = SortePassage;

// Verses take pairs 0, 2 and 3 in turn, loud parts and pauses pair 1, quiet ones pair 0. Couplet,
// Montée, Fort, Couplet thus gives 0, 0, 1, 2.
std::vector<PlanPassage> planifier(const std::vector<Passage>& passages, bool lente) {
  static constexpr std::array<std::size_t, 3> PAIRES_COUPLET{0, 2, 3};
  std::vector<PlanPassage> plan;
  std::size_t couplets = 0, retenue = 0;
  for (const Passage& p : passages) {
    std::size_t paire = 0;
    switch (p.sorte) {
      case S::Intro:
      case S::Calme:
      case S::Fin: retenue = paire = 0; break;
      case S::Couplet: retenue = paire = PAIRES_COUPLET[couplets++ % 3]; break;
      // A build-up keeps the colours of what came before it, or pair 0 at the very start.
      case S::Montee: paire = retenue; break;
      case S::Fort:
      case S::Refrain:
      case S::Pause: retenue = paire = 1; break;
      // `retenue` is left alone, so a build-up after a silence returns to the colours used before
      // that silence.
      case S::Silence: paire = 0; break;
    }
    // In slow mode these kinds are lit as a verse, but keep their colour pair and, through
    // `passage`, their own name.
    const bool ralentie = lente && (p.sorte == S::Montee || p.sorte == S::Fort || p.sorte == S::Refrain);
    plan.push_back({p, paire, ralentie ? S::Couplet : p.sorte});
  }
  return plan;
}

// A lit, still, fixed setting aimed where the scene aims the lamp.
moteur::Reglage reglage_fixe(const LampeSynchro& lampe, const moteur::Couleur& couleur, float force) {
  moteur::Reglage r;
  r.allumee = true;
  r.couleur = couleur;
  r.force = force;
  r.vitesse = 4;
  std::tie(r.x, r.y) = pointage_de_scene(lampe);
  r.ampleur = 0.5f;
  r.vitesseMouvement = 3;
  r.effet = moteur::Effet::fixe;
  r.mouvement = moteur::Mouvement::immobile;
  r.dessin = moteur::Dessin::uni;
  r.bras = moteur::Bras::immobiles;
  r.motif = 0;
  r.sensInverse = false;
  r.vitesseBras.reset();
  r.passage = 0;
  r.passageSansNoir = false;
  return r;
}

// A lamp switched on at zero force does not count as lit. Kept lamps are in the scene too, so one
// of them lit is enough.
bool allumee(const moteur::Scene& scene) {
  return std::any_of(scene.begin(), scene.end(),
                     [](const auto& e) { return e.second.allumee && e.second.force > 0; });
}

// Takes the effective kind: a loud part slowed to a verse fades over 0.5 s instead of cutting in
// at once.
double fondu_de(S sorte, const ContexteSynchro& contexte) {
  switch (sorte) {
    case S::Intro:
    case S::Calme: return 1.5;
    case S::Fort:
    case S::Refrain: return contexte.douce ? 1.0 : 0.0;
    default: return 0.5;
  }
}

// The scene and fade of one passage's mark (before the first mark's own fade).
std::pair<moteur::Scene, double> scene_du_passage(const PlanPassage& plan, const std::vector<LampeSynchro>& lampes,
                                                  const ContexteSynchro& contexte, const moteur::Scene& gardee,
                                                  bool morceau) {
  moteur::Scene scene = gardee;
  const Passage& p = plan.passage;
  const PaireCouleurs& paire = contexte.paires[plan.paire];
  // Only the kept lamps have an entry in a silence's scene.
  if (p.sorte == S::Silence) return {scene, 0.3};
  if (p.sorte == S::Fin) {
    if (morceau)
      for (const LampeSynchro& l : lampes)
        if (!lampe_gardee(l, contexte.choix))
          scene.insert_or_assign(l.id, reglage_fixe(l, paire_de_couleurs(l, contexte.paires[0]).a, 30));
    // The fade lasts as long as the passage, up to 30 s: an ending of 9.5 s fades over 9.5 s.
    return {scene, std::min(p.fin - p.debut, 30.0)};
  }
  for (const LampeSynchro& l : lampes) {
    if (lampe_gardee(l, contexte.choix)) continue;
    // A lamp that gets no setting for this passage is simply left out of the scene.
    if (auto r = reglage_de_passage(l, plan.sorte, paire_de_couleurs(l, paire), contexte))
      scene.insert_or_assign(l.id, std::move(*r));
  }
  // Keeps a sounding passage from being wholly dark: if nothing is lit, the lamps not kept get a
  // fixed light at force 15 in the pair's second colour.
  if (!allumee(scene))
    for (const LampeSynchro& l : lampes)
      if (!lampe_gardee(l, contexte.choix))
        scene.insert_or_assign(l.id, reglage_fixe(l, paire_de_couleurs(l, paire).b, 15));
  return {scene, fondu_de(plan.sorte, contexte)};
}

}  // namespace

bool lampe_gardee(const LampeSynchro& lampe, const ChoixSynchro& choix) {
  return std::find(choix.sans.begin(), choix.sans.end(), lampe.id) != choix.sans.end();
}

std::vector<std::pair<std::string, moteur::Reglage>> lampes_gardees(const std::vector<LampeSynchro>& lampes,
                                                                    const ChoixSynchro& choix) {
  std::vector<std::pair<std::string, moteur::Reglage>> gardees;
  // A listed lamp without a scene setting has nothing to keep and is skipped.
  for (const LampeSynchro& l : lampes)
    if (l.reglage && lampe_gardee(l, choix)) gardees.emplace_back(l.id, *l.reglage);
  return gardees;
}

ReperesSynchro poser_reperes(const std::vector<Passage>& passages, const std::vector<LampeSynchro>& lampes,
                             const ContexteSynchro& contexte, bool morceau, double duree) {
  ReperesSynchro r;
  r.plan = planifier(passages, contexte.lente);
  // The scene map keeps its ids in byte order, the order the kept settings are sorted by.
  moteur::Scene gardee;
  for (auto& [id, reglage] : lampes_gardees(lampes, contexte.choix)) gardee.insert_or_assign(id, reglage);
  for (std::size_t i = 0; i < r.plan.size(); ++i) {
    auto [scene, fondu] = scene_du_passage(r.plan[i], lampes, contexte, gardee, morceau);
    // The first mark has no earlier passage to fade from, so its fade depends on `morceau` alone
    // and replaces the one for its kind.
    if (i == 0) fondu = morceau ? 0.0 : 1.5;
    const Passage& p = r.plan[i].passage;
    // Named after the passage's real kind, not the effective one, so a slowed Refrain is still
    // called Refrain.
    r.reperes.push_back({commun::arrondi_millieme(p.debut), std::string(nom_de_sorte(p.sorte)), std::move(scene),
                         commun::arrondi_millieme(fondu)});
  }
  // Without a Fin passage to darken the room, a last mark at the end leaves only the kept lamps.
  // With no passages at all it is the only mark.
  if (!morceau && (passages.empty() || passages.back().sorte != S::Fin))
    r.reperes.push_back({commun::arrondi_millieme(duree), "Noir", gardee, 0.5});
  // Runs last, once the closing mark is in the list; `plan` keeps one entry per passage whatever
  // happens to the marks.
  spectacle::normaliser_reperes(r.reperes);
  return r;
}

}  // namespace analyse
