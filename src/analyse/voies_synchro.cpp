// Lanes of light blocks of a synchro proposal.
#include "analyse/voies_synchro.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "analyse/vitesses.h"
#include "commun/reels.h"

namespace analyse {

namespace {

using S = SortePassage;
using moteur::Bras;
using moteur::Dessin;
using moteur::Effet;
using moteur::Mouvement;

// Shortest useful length in seconds. Accents and blocks below it are dropped, and bar starts this
// close to a passage's edges are not used as cuts.
constexpr double BREF = 0.06;
// Lower bound, in seconds, for the period requested of a flash.
constexpr double FLASH_MINIMAL = 0.3345;

enum class SorteAccent : std::uint8_t { simple, zones, roue, teinte };

// The order of the tests decides: a lamp with a colour wheel or without colour is classed as such
// even when it has several zones.
SorteAccent sorte_accent(const LampeSynchro& l) {
  if (l.couleur == ModeCouleur::roue) return SorteAccent::roue;
  if (l.couleur == ModeCouleur::aucune) return SorteAccent::teinte;
  return l.zones >= 2 ? SorteAccent::zones : SorteAccent::simple;
}

// A stretch of a passage with its own look. `debut` and `fin` are positions in the music in
// seconds; `arrivee` is the fade-in length passed on to the block that opens the accent.
struct Accent {
  double debut = 0, fin = 0;
  double arrivee = 0;
  moteur::Couleur couleur{};
  float force = 100;
  float vitesse = 4;
  Effet effet = Effet::fixe;
  Dessin dessin = Dessin::uni;
};

// The figure held through a whole passage; these four fields replace those of the base setting in
// each block.
struct MouvementDePassage {
  Mouvement mouvement = Mouvement::immobile;
  Bras bras = Bras::immobiles;
  float ampleur = 0.5f;
  float vitesseMouvement = 3;
};

// What one passage of one lamp is built from.
struct Travail {
  // The lamp, context and plan entry are held by reference, so a Travail must not outlive the loop
  // turn that builds it.
  const LampeSynchro& lampe;
  const ContexteSynchro& contexte;
  unsigned espacement;
  const PlanPassage& entree;
  PaireCouleurs paire;
  // Cut points from decouper_en_mesures: the passage's start, the bar starts inside it, its end.
  // There are at least two, which the grouping and indexing below rely on.
  std::vector<double> coupes;
};

double periode_de_flash(double t) {
  // Zero or a negative value would never reach the minimum by doubling and the loop would not end;
  // NaN leaves here too.
  if (!(t > 0)) return t;
  while (t < FLASH_MINIMAL) t *= 2;
  return t;
}

// A period of 0.25 s is first doubled to 0.5 s, giving about grade 7.69. Periods above clignote's
// 1.6 s are halved back into range by the search, which leaves them above 0.8 s, so the minimum
// still holds.
float flash(double t) { return vitesse_d_effet_proche(Effet::clignote, periode_de_flash(t)); }

// Raises k to `minimum` and caps it at 8 intervals. For wheel lamps in loud parts, spacings 2 and
// 4 therefore both give 8.
std::size_t borne_groupes(std::size_t k, std::size_t minimum) { return std::min<std::size_t>(std::max(k, minimum), 8); }

// Builds the climb as one accent per `espacement` intervals, each stronger than the last. Wheel
// and colourless lamps get no accents here.
std::vector<Accent> accents_de_montee(const Travail& w) {
  const SorteAccent sorte = sorte_accent(w.lampe);
  if (sorte != SorteAccent::simple && sorte != SorteAccent::zones) return {};
  const double p = w.contexte.periode;
  const auto groupes = grouper_coupes(w.coupes.size(), borne_groupes(w.espacement, 1));
  const std::size_t g = groupes.size();
  std::vector<Accent> accents;
  for (std::size_t j = 0; j < g; ++j) {
    Accent a;
    a.debut = w.coupes[groupes[j].first];
    a.fin = w.coupes[groupes[j].second];
    a.couleur = w.paire.a;
    // Four groups give 40, 60, 80 and 100. A single group goes straight to 100, which also avoids
    // dividing by g - 1 = 0.
    a.force = g >= 2 ? 40.0f + 60.0f * static_cast<float>(j) / static_cast<float>(g - 1) : 100.0f;
    // The fade-in lasts the whole accent, so the light rises through it instead of jumping at its
    // start.
    a.arrivee = a.fin - a.debut;
    if (sorte == SorteAccent::zones) {
      a.dessin = Dessin::chenille;
      a.vitesse = vitesse_de_dessin_proche(Dessin::chenille, 2 * p);
    } else if (w.contexte.forte) {
      a.effet = Effet::clignote;
      // A flashing accent starts at its full force; the long fade is kept for the steady and
      // chasing ones.
      a.arrivee = 0;
      // At spacing 1 the last two groups ask for twice the flash rate: with p = 0.5, flashes go
      // from every 1 s to every 0.5 s. At wider spacings the period stays at 2 * p.
      a.vitesse = flash(w.espacement == 1 && j + 2 >= g ? p : 2 * p);
    }
    accents.push_back(a);
  }
  return accents;
}

// Cuts a loud passage into groups of intervals and gives each an accent at full force, with a look
// set by the lamp's kind and by `forte`. Wheel lamps get groups twice as long as the others before
// the cap of 8.
std::vector<Accent> accents_de_fort(const Travail& w) {
  const SorteAccent sorte = sorte_accent(w.lampe);
  const ContexteSynchro& c = w.contexte;
  const double p = c.periode;
  const std::size_t k = sorte == SorteAccent::roue ? borne_groupes(4 * w.espacement, 4)
                                                   : borne_groupes(2 * w.espacement, 1);
  auto groupes = grouper_coupes(w.coupes.size(), k);
  // A short tail is merged into the group before it, sparing a wheel lamp a hurried last change.
  // With 11 cuts and k = 4, (0,4) (4,8) (8,10) becomes (0,4) (4,10).
  if (sorte == SorteAccent::roue && groupes.size() >= 2 && groupes.back().second - groupes.back().first <= 3) {
    groupes.pop_back();
    groupes.back().second = w.coupes.size() - 1;
  }
  // Odd-ranked simple lamps run one `periode` late. With p = 0.5 the flash period is 1 s, so they
  // are half a flash away from the even ones.
  const bool decale = sorte == SorteAccent::simple && c.forte && p >= FLASH_MINIMAL && w.lampe.rang % 2 == 1;
  std::vector<Accent> accents;
  for (std::size_t j = 0; j < groupes.size(); ++j) {
    Accent a;
    a.debut = w.coupes[groupes[j].first];
    a.fin = w.coupes[groupes[j].second];
    a.force = 100;
    a.arrivee = 0.1;
    // Rank plus index alternates the pair both along the lane and between lamps of consecutive
    // rank.
    a.couleur = (w.lampe.rang + j) % 2 == 0 ? w.paire.a : w.paire.b;
    switch (sorte) {
      case SorteAccent::simple:
      case SorteAccent::roue:
        if (c.forte) {
          a.effet = Effet::clignote;
          a.vitesse = flash(2 * p);
        }
        if (decale) {
          a.debut += p;
          // The shifted end is held inside the passage. If the shift leaves nothing of the last
          // accent, its end falls at or before its start and accents_du_passage removes it.
          a.fin = std::min(a.fin + p, w.entree.passage.fin);
        }
        break;
      case SorteAccent::zones:
        a.dessin = Dessin::chenille;
        a.vitesse = vitesse_de_dessin_proche(Dessin::chenille, c.forte ? p : c.mesure);
        break;
      case SorteAccent::teinte:
        // Undoes the alternation above: this kind keeps colour a and varies by its effect instead.
        a.couleur = w.paire.a;
        if (c.forte) {
          a.effet = Effet::clignote;
          a.vitesse = flash(p);
        } else {
          a.effet = Effet::respire;
          a.vitesse = vitesse_d_effet_proche(Effet::respire, c.mesure);
        }
        break;
    }
    accents.push_back(a);
  }
  return accents;
}

std::vector<Accent> accents_du_passage(const Travail& w) {
  std::vector<Accent> accents;
  if (w.entree.sorte == S::Montee) accents = accents_de_montee(w);
  if (w.entree.sorte == S::Fort || w.entree.sorte == S::Refrain) accents = accents_de_fort(w);
  // Also removes accents whose end comes before their start, as the difference is then negative.
  std::erase_if(accents, [](const Accent& a) { return a.fin - a.debut < BREF; });
  return accents;
}

std::optional<MouvementDePassage> mouvement_du_passage(const Travail& w) {
  const LampeSynchro& l = w.lampe;
  const ContexteSynchro& c = w.contexte;
  // A lamp that has no arms and cannot be aimed has nothing to move, so its blocks come from
  // accents alone.
  if (!c.choix.mouvements || (l.bras == 0 && !l.pointe)) return std::nullopt;
  const bool bras = l.bras > 0;
  MouvementDePassage m;
  switch (w.entree.sorte) {
    case S::Fort:
    case S::Refrain:
      // Aim and arms are chosen separately: a lamp with arms that cannot be aimed moves its arms
      // while its aim stays still.
      m.mouvement = l.pointe ? Mouvement::huit : Mouvement::immobile;
      m.bras = bras ? Bras::vague : Bras::immobiles;
      m.ampleur = c.forte ? 0.8f : 0.6f;
      m.vitesseMouvement = vitesse_de_mouvement_proche(2 * c.mesure);
      return m;
    case S::Montee:
      m.mouvement = l.pointe ? Mouvement::gaucheDroite : Mouvement::immobile;
      m.bras = bras ? Bras::ciseaux : Bras::immobiles;
      m.ampleur = 0.5f;
      m.vitesseMouvement = vitesse_de_mouvement_proche(2 * c.mesure);
      return m;
    case S::Couplet:
      // Couplet figures need an aimable lamp and a grid marked `battue`. As Couplet has no
      // accents, returning nothing here means no blocks for that passage.
      if (!l.pointe || !c.grille.battue) return std::nullopt;
      m.mouvement = Mouvement::cercle;
      m.bras = Bras::immobiles;
      m.ampleur = 0.4f;
      m.vitesseMouvement = vitesse_de_mouvement_proche(4 * c.mesure);
      return m;
    default: return std::nullopt;
  }
}

// Merges accent edges and figure edges into one sorted list in which consecutive values delimit
// candidate blocks. Values closer than EPS to the last one kept are dropped, so an edge shared by
// two accents, or by an accent and a figure, counts once.
std::vector<double> bornes_des_blocs(const Travail& w, const std::vector<Accent>& accents, bool avec_mouvement) {
  std::vector<double> bornes;
  for (const Accent& a : accents) {
    bornes.push_back(a.debut);
    bornes.push_back(a.fin);
  }
  if (avec_mouvement)
    for (const auto& [c, d] : grouper_coupes(w.coupes.size(), 8)) {
      bornes.push_back(w.coupes[c]);
      bornes.push_back(w.coupes[d]);
    }
  std::stable_sort(bornes.begin(), bornes.end(), [](double a, double b) { return commun::avant_ordre_total(a, b); });
  std::vector<double> gardees;
  for (const double b : bornes)
    if (gardees.empty() || !(b - gardees.back() < EPS)) gardees.push_back(b);
  return gardees;
}

// Accents are half-open, so a shared edge belongs to the later one. Callers pass the middle of a
// block, which tiny differences at the edges do not disturb.
const Accent* accent_couvrant(const std::vector<Accent>& accents, double milieu) {
  for (const Accent& a : accents)
    if (a.debut <= milieu && milieu < a.fin) return &a;
  return nullptr;
}

// Turns each span between two bounds into a block by layering: base setting, then the covering
// accent's light, then the passage's figure. The two layers touch different fields, so the same
// accent can span several figures and the reverse.
void ajouter_blocs_du_passage(const Travail& w, std::uint32_t variante, std::uint64_t& compteur,
                              std::vector<spectacle::Bloc>& blocs) {
  const std::vector<Accent> accents = accents_du_passage(w);
  const std::optional<MouvementDePassage> mouvement = mouvement_du_passage(w);
  const std::optional<moteur::Reglage> base = reglage_de_passage(w.lampe, w.entree.sorte, w.paire, w.contexte);
  if (!base) return;
  const std::vector<double> bornes = bornes_des_blocs(w, accents, mouvement.has_value());
  for (std::size_t i = 0; i + 1 < bornes.size(); ++i) {
    const double t0 = bornes[i], t1 = bornes[i + 1];
    const Accent* a = accent_couvrant(accents, (t0 + t1) / 2);
    // A gap between accents is kept only when a figure fills it; the block then shows the base
    // light.
    if (t1 - t0 < BREF || (a == nullptr && !mouvement)) continue;
    spectacle::Bloc b;
    b.reglage = *base;
    if (a != nullptr) {
      b.reglage.couleur = a->couleur;
      b.reglage.force = a->force;
      b.reglage.vitesse = a->vitesse;
      b.reglage.effet = a->effet;
      b.reglage.dessin = a->dessin;
      b.reglage.allumee = a->force > 0;
    }
    if (mouvement) {
      b.reglage.mouvement = mouvement->mouvement;
      b.reglage.bras = mouvement->bras;
      b.reglage.ampleur = mouvement->ampleur;
      b.reglage.vitesseMouvement = mouvement->vitesseMouvement;
    }
    // Only the piece that opens an accent fades in. If a figure bound splits the accent, later
    // pieces get 0, otherwise the light would fade in again midway.
    b.arrivee = a != nullptr && std::abs(a->debut - t0) < EPS ? a->arrivee : 0.0;
    // Incremented after the skips, so ids have no holes: variant 3 and the twelfth block give
    // "b-s3-12".
    ++compteur;
    b.id = "b-s" + std::to_string(variante) + "-" + std::to_string(compteur);
    b.debut = t0;
    b.duree = t1 - t0;
    b.depart = 0;
    blocs.push_back(std::move(b));
  }
}

// True when `b` starts within 0.02 s of the end of `avant` with the same figure. Exact float
// comparison works because equal figures come from the same constants and the same computed
// grades.
bool prolonge(const spectacle::Bloc& b, const spectacle::Bloc& avant) {
  const moteur::Reglage &r = b.reglage, &q = avant.reglage;
  return std::abs(b.debut - (avant.debut + avant.duree)) <= 0.02 && r.mouvement == q.mouvement && r.bras == q.bras &&
         r.ampleur == q.ampleur && r.vitesseMouvement == q.vitesseMouvement;
}

// A moving block enters over at least a second, unless it carries on the figure before it.
void entrer_en_mouvement(std::vector<spectacle::Bloc>& blocs) {
  for (std::size_t i = 0; i < blocs.size(); ++i) {
    spectacle::Bloc& b = blocs[i];
    const bool bouge = b.reglage.mouvement != Mouvement::immobile || b.reglage.bras != Bras::immobiles;
    if (bouge && !(i > 0 && prolonge(b, blocs[i - 1]))) b.arrivee = std::max(b.arrivee, 1.0);
  }
}

// Intro, Calme and Pause are left without lane blocks.
bool passage_a_blocs(S sorte) {
  return sorte == S::Couplet || sorte == S::Montee || sorte == S::Fort || sorte == S::Refrain;
}

}  // namespace

// Returns the passage's edges with the bar starts between them. For 10 to 18 and bars at 10.02,
// 12, 14, 16 and 17.97, the cuts are 10, 12, 14, 16, 18. The binary search requires `mesures` in
// ascending order.
std::vector<double> decouper_en_mesures(const GrilleTemps& g, double debut, double fin) {
  std::vector<double> coupes{debut};
  auto it = std::upper_bound(g.mesures.begin(), g.mesures.end(), debut + BREF);
  for (; it != g.mesures.end() && *it < fin - BREF; ++it)
    if (*it > debut + BREF) coupes.push_back(*it);
  coupes.push_back(fin);
  return coupes;
}

// Neighbouring groups share an index, so no interval is lost: n = 10 and k = 4 give (0,4) (4,8)
// (8,9).
std::vector<std::pair<std::size_t, std::size_t>> grouper_coupes(std::size_t n, std::size_t k) {
  std::vector<std::pair<std::size_t, std::size_t>> groupes;
  // Fewer than two points enclose no interval, and with n = 0 the `n - 1` below would wrap round.
  if (n < 2) return groupes;
  // A step of zero would never advance `c`, and the loop would not end.
  const std::size_t s = std::max<std::size_t>(k, 1);
  std::size_t c = 0;
  do {
    const std::size_t d = std::min(c + s, n - 1);
    groupes.emplace_back(c, d);
    c = d;
  } while (c + 1 < n);
  return groupes;
}

std::vector<spectacle::Voie> construire_voies_synchro(const std::vector<LampeSynchro>& lampes, const ChoixSynchro& choix,
                                                      bool seuls_orientables, const std::vector<PlanPassage>& plan,
                                                      const ContexteSynchro& contexte, unsigned espacement,
                                                      std::uint64_t& compteur_blocs) {
  std::vector<spectacle::Voie> voies;
  for (const LampeSynchro& lampe : lampes) {
    // Lamps that lampe_gardee reports for these choices get no lane; the last attempt also leaves
    // out lamps that cannot be aimed.
    if (lampe_gardee(lampe, choix) || (seuls_orientables && !lampe.pointe)) continue;
    std::vector<spectacle::Bloc> blocs;
    for (const PlanPassage& entree : plan) {
      if (!passage_a_blocs(entree.sorte)) continue;
      // `entree.paire` indexes the context's pairs unchecked, so the plan and the context must
      // come from the same run.
      const Travail w{lampe, contexte, espacement, entree,
                      paire_de_couleurs(lampe, contexte.paires[entree.paire]),
                      decouper_en_mesures(contexte.grille, entree.passage.debut, entree.passage.fin)};
      ajouter_blocs_du_passage(w, choix.variante, compteur_blocs, blocs);
    }
    // Run once the lane is complete, because a block is compared with the one before it even
    // across a passage boundary: a Refrain that follows a Fort with the same figure is not slowed
    // again.
    entrer_en_mouvement(blocs);
    if (blocs.empty()) continue;
    spectacle::Voie v;
    v.id = "v-" + lampe.id;
    v.nom = lampe.nom;
    v.lampes = {lampe.id};
    v.muette = false;
    v.blocs = std::move(blocs);
    voies.push_back(std::move(v));
  }
  return voies;
}

}  // namespace analyse
