// The synchro proposal: refusals, grid, passages, cue marks, lanes under the block budget.
#include "analyse/synchro.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analyse/contexte_synchro.h"
#include "analyse/grille_temps.h"
#include "analyse/passages.h"
#include "analyse/reperes_synchro.h"
#include "analyse/voies_synchro.h"
#include "commun/reels.h"

namespace analyse {

namespace {

// Runs one proposal as a straight line of steps. Input that cannot be followed is turned away
// first; then silences, time grid and passages are derived from the analysis, each step feeding
// the next. The grid is summarised and then moved into a context that the cue marks and the lanes
// both read. Placing the cue marks also yields the plan from which the lanes are built, so marks
// come before lanes. Lanes are rebuilt with wider spacing until they fit the block budget, then
// normalised and checked for size.
std::optional<std::string> refus_d_entree(const Analyse& a, const std::vector<LampeSynchro>& lampes) {
  if (lampes.empty()) return "Déclarez d'abord vos lampes : la Synchro pose des feltanes sur elles.";
  // NaN needs its own test because `NaN < 10.0` is false and would let a music without a length
  // through.
  if (std::isnan(a.duree) || a.duree < 10.0)
    return "Cette musique est trop courte pour la Synchro (10 secondes au moins).";
  // The emptiness test comes first: max_element on an empty range returns end(), which must not be
  // dereferenced.
  if (a.cretes.empty() || *std::max_element(a.cretes.begin(), a.cretes.end()) < 8)
    return "Cette musique est presque silencieuse : la Synchro n'a rien à suivre.";
  return std::nullopt;
}

std::size_t nombre_de_blocs(const std::vector<spectacle::Voie>& voies) {
  std::size_t n = 0;
  for (const spectacle::Voie& v : voies) n += v.blocs.size();
  return n;
}

// The lanes' last attempt cut to the budget, lane after lane.
void couper_au_budget(std::vector<spectacle::Voie>& voies) {
  std::size_t reste = BUDGET_BLOCS;
  for (spectacle::Voie& v : voies) {
    // Earlier lanes are served first: 2000, 1500 and 200 blocks become 2000, 1000 and 0. The
    // emptied lane stays in the list, and `reste` cannot wrap below zero because a lane is
    // shortened before it is subtracted.
    if (v.blocs.size() > reste) v.blocs.resize(reste);
    reste -= v.blocs.size();
  }
}

std::vector<spectacle::Voie> voies_sous_budget(const std::vector<LampeSynchro>& lampes, const std::vector<PlanPassage>& plan,
                                               const ContexteSynchro& contexte, TraceSynchro& trace) {
  struct Essai {
    unsigned espacement;
    bool seuls_orientables;
  };
  static constexpr Essai ESSAIS[] = {{1, false}, {2, false}, {4, false}, {4, true}};
  std::vector<spectacle::Voie> voies;
  for (const Essai& essai : ESSAIS) {
    // Restarting at zero makes the block ids of the kept attempt run from 1, whatever the earlier
    // attempts numbered.
    std::uint64_t compteur = 0;
    voies = construire_voies_synchro(lampes, contexte.choix, essai.seuls_orientables, plan, contexte, essai.espacement,
                                     compteur);
    ++trace.essai;
    // Counted before any cut, so after a fourth attempt over budget the trace shows more than
    // BUDGET_BLOCS.
    trace.blocs = nombre_de_blocs(voies);
    if (trace.blocs <= BUDGET_BLOCS) return voies;
  }
  couper_au_budget(voies);
  return voies;
}

Resume resumer(std::string_view caractere, const GrilleTemps& grille, const std::vector<Passage>& passages) {
  Resume r;
  r.caractere = caractere;
  r.battue = grille.battue;
  for (const Passage& p : passages)
    r.passages.push_back(
        {commun::arrondi_millieme(p.debut), commun::arrondi_millieme(p.fin), std::string(nom_de_sorte(p.sorte))});
  return r;
}

}  // namespace

std::variant<PropositionSynchro, RefusSynchro> calculer_synchro(const Analyse& analyse,
                                                                const std::vector<LampeSynchro>& lampes,
                                                                const ChoixSynchro& choix, bool morceau,
                                                                TraceSynchro& trace) {
  // Clears a trace the caller may be reusing, since the attempt number is incremented rather than
  // set.
  trace = {};
  if (auto refus = refus_d_entree(analyse, lampes)) return RefusSynchro{std::move(*refus)};
  // An infinite length passes the refusals above and ends here; NaN has already been refused.
  if (!(analyse.duree <= DUREE_MAXIMALE)) throw std::length_error("musique de plus de 24 heures");
  // `choix` is const and the tidying works in place, hence the copy.
  ChoixSynchro copie = choix;
  ranger_choix_synchro(copie);
  const std::vector<Silence> silencieux = silences(analyse);
  GrilleTemps grille = grille_de_temps(analyse, silencieux);
  const std::vector<Passage> passages = decouper_passages(analyse, grille, nombre_de_temps(analyse));
  const std::string_view caractere = caractere_de_musique(analyse, grille);
  PropositionSynchro proposition;
  // Must precede the preparation of the context, which moves `grille` away.
  proposition.resume = resumer(caractere, grille, passages);
  const ContexteSynchro contexte = preparer_contexte(copie, std::move(grille), caractere);
  ReperesSynchro reperes = poser_reperes(passages, lampes, contexte, morceau, analyse.duree);
  proposition.reperes = std::move(reperes.reperes);
  // The marks were moved out just above, but `reperes.plan` is untouched and still usable here.
  if (!contexte.douce) proposition.voies = voies_sous_budget(lampes, reperes.plan, contexte, trace);
  spectacle::normaliser_voies(proposition.voies);
  if (auto refus = spectacle::verifier_taille_voies(proposition.voies)) return RefusSynchro{std::move(*refus)};
  return proposition;
}

std::variant<PropositionSynchro, RefusSynchro> calculer_synchro(const Analyse& analyse,
                                                                const std::vector<LampeSynchro>& lampes,
                                                                const ChoixSynchro& choix, bool morceau) {
  TraceSynchro trace;
  return calculer_synchro(analyse, lampes, choix, morceau, trace);
}

}  // namespace analyse
