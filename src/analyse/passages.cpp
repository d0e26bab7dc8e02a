// Cutting a music into passages: level passages between bar boundaries, merged and absorbed,
// then silences, the fading end, loud parts, gaps, the opening and the build-ups.
#include "analyse/passages.h"

#include <algorithm>
#include <cmath>

#include "commun/reels.h"

namespace analyse {

std::string_view nom_de_sorte(SortePassage s) {
  switch (s) {
    case SortePassage::Intro: return "Intro";
    case SortePassage::Calme: return "Calme";
    case SortePassage::Couplet: return "Couplet";
    case SortePassage::Montee: return "Montée";
    case SortePassage::Fort: return "Fort";
    case SortePassage::Refrain: return "Refrain";
    case SortePassage::Pause: return "Pause";
    case SortePassage::Silence: return "Silence";
    case SortePassage::Fin: return "Fin";
  }
  // Reached only by a value outside the enumeration, since all nine kinds return above.
  return "";
}

bool sorte_de_niveau(SortePassage s) {
  return s == SortePassage::Calme || s == SortePassage::Couplet || s == SortePassage::Fort;
}

namespace {

bool est_fort(SortePassage s) { return s == SortePassage::Fort || s == SortePassage::Refrain; }

double longueur(const Passage& p) { return p.fin - p.debut; }

// A short level passage shut in between kinds that are not level, such as two silences, has no
// neighbour to join and stays short. The neighbour test also guarantees that `absorber_un` finds
// at least one index in `voisins`.
bool court_a_absorber(const std::vector<Passage>& passages, std::size_t i, double minimum) {
  return sorte_de_niveau(passages[i].sorte) && longueur(passages[i]) < minimum &&
         !voisins_fusionnables(passages, i).empty();
}

// One merge of the shortest short level passage into its closest neighbour; false when
// there is none left.
bool absorber_un(std::vector<Passage>& passages, const std::vector<float>& c, double minimum) {
  std::size_t i = 0;
  while (i < passages.size() && !court_a_absorber(passages, i, minimum)) ++i;
  if (i == passages.size()) return false;
  // The shortest candidate goes first, and equal lengths keep the earliest one.
  std::size_t court = i;
  for (std::size_t j = i + 1; j < passages.size(); ++j)
    if (court_a_absorber(passages, j, minimum) &&
        commun::avant_ordre_total(longueur(passages[j]), longueur(passages[court])))
      court = j;
  // Taken before the bounds change: each neighbour is compared with the short passage's own level.
  const double m = moyenne_sur(c, passages[court].debut, passages[court].fin);
  const std::vector<std::size_t> voisins = voisins_fusionnables(passages, court);
  std::size_t voisin = voisins[0];
  if (voisins.size() == 2) {
    const double d0 = std::abs(moyenne_sur(c, passages[voisins[0]].debut, passages[voisins[0]].fin) - m);
    const double d1 = std::abs(moyenne_sur(c, passages[voisins[1]].debut, passages[voisins[1]].fin) - m);
    // Strictly closer, so on a tie the short passage goes to the one before it.
    if (d1 < d0) voisin = voisins[1];
  }
  // The neighbour grows over the short passage and keeps its kind, which is not judged again from
  // the new mean. The bounds must be written before the erase, which shifts the later indices.
  passages[voisin].debut = std::min(passages[voisin].debut, passages[court].debut);
  passages[voisin].fin = std::max(passages[voisin].fin, passages[court].fin);
  passages.erase(passages.begin() + static_cast<std::ptrdiff_t>(court));
  return true;
}

// Bounds go at every eighth bar of the grid, and at other bars where the mean of the two bars
// after differs from that of the two bars before by more than 0.3. With a beat of 0.5 s a bar
// lasts 2 s, so 4 s are compared on each side.
std::vector<double> bornes_de_mesures(const std::vector<float>& c, const GrilleTemps& g, double duree) {
  const double l = 4 * g.periode;
  std::vector<double> bornes{0.0};
  for (std::size_t k = 0; k < g.mesures.size(); ++k) {
    const double b = g.mesures[k];
    // Bars at either end are skipped because 0 and `duree` are already bounds. They still count in
    // `k`, so the eight-bar rhythm does not shift.
    if (b <= EPS || b >= duree - EPS) continue;
    const double apres = moyenne_sur(c, b, b + 2 * l);
    const double avant = moyenne_sur(c, b - 2 * l, b);
    if (k % 8 == 0 || std::abs(apres - avant) > 0.3) bornes.push_back(b);
  }
  bornes.push_back(duree);
  return bornes;
}

std::vector<Passage> passages_de_niveau(const std::vector<float>& c, const std::vector<double>& bornes) {
  std::vector<Passage> passages;
  for (std::size_t i = 0; i + 1 < bornes.size(); ++i) {
    const double a = bornes[i], b = bornes[i + 1];
    // Written as a negation so that a NaN width is dropped along with empty and reversed ones.
    if (!(b - a > EPS)) continue;
    const double m = moyenne_sur(c, a, b);
    // Lower limits belong to the higher kind: 0.32 gives Calme, 0.33 gives Couplet and 0.66 gives
    // Fort.
    const SortePassage s = m < 0.33 ? SortePassage::Calme : m < 0.66 ? SortePassage::Couplet : SortePassage::Fort;
    passages.push_back({a, b, s});
  }
  return passages;
}

// Looks for the last moment near the peak, in a window from 23 s to 3 s before the end, and paints
// Fin from there if the level then falls without a rebound. Any failed test leaves the passages
// untouched.
void poser_fin(std::vector<Passage>& passages, const std::vector<double>& e, double duree) {
  const std::vector<double> e3 = moyenne_glissante(e, 1);
  const std::size_t n = e3.size();
  if (n <= 7) return;
  // Two samples a second: for 200 s of music the window runs from index 354 to 394.
  const std::size_t i0 = commun::indice_borne(std::floor(2 * std::max(duree - 23, 0.0)), n - 1);
  const std::size_t i1 = commun::indice_borne(std::floor(2 * std::max(duree - 3, 0.0)), n - 1);
  double pic = 0;
  for (std::size_t i = i0; i <= i1; ++i)
    if (e3[i] > pic) pic = e3[i];
  if (pic <= 0) return;
  // The last two smoothed samples must average under 30 % of the peak, otherwise the music stops
  // without fading.
  if (0.5 * (e3[n - 1] + e3[n - 2]) >= 0.3 * pic) return;
  std::size_t k = i0;
  for (std::size_t i = i0; i <= i1; ++i)
    if (e3[i] >= 0.9 * pic) k = i;
  // One rise between neighbouring samples of more than a tenth of the peak cancels the fade.
  for (std::size_t j = k + 1; j < n; ++j)
    if (e3[j] > e3[j - 1] + 0.1 * pic) return;
  // The fade starts where half second `k` ends. In 200 s of music, k = 380 gives 190.5 s and a
  // fade of 9.5 s, which is accepted; k = 354 gives 22.5 s, which is too long.
  const double debut = static_cast<double>(k + 1) * 0.5;
  if (duree - debut >= 3.0 && duree - debut <= 20.0) poser_passage(passages, debut, duree, SortePassage::Fin);
}

// Only a Calme with a loud passage on both sides can become a Pause, so the first and last
// passages are never tested. With 2 s bars the limit is 9 s.
void marquer_pauses(std::vector<Passage>& passages, double l) {
  for (std::size_t i = 1; i + 1 < passages.size(); ++i)
    if (passages[i].sorte == SortePassage::Calme && est_fort(passages[i - 1].sorte) &&
        est_fort(passages[i + 1].sorte) && longueur(passages[i]) <= 4.5 * l)
      passages[i].sorte = SortePassage::Pause;
}

void marquer_intro(std::vector<Passage>& passages) {
  std::size_t f = 0;
  while (f < passages.size() && !est_fort(passages[f].sorte)) ++f;
  // Nothing is marked when there is no loud passage, when the music opens on one, or when the
  // first comes after 40 s.
  if (f == passages.size() || f == 0 || !(passages[f].debut <= 40.000001)) return;
  const bool silence_avant = std::any_of(passages.begin(), passages.begin() + static_cast<std::ptrdiff_t>(f),
                                         [](const Passage& p) { return p.sorte == SortePassage::Silence; });
  if (silence_avant) {
    // A silence keeps its place, so the passages around it are renamed one by one instead of being
    // joined.
    for (std::size_t i = 0; i < f; ++i)
      if (passages[i].sorte != SortePassage::Silence) passages[i].sorte = SortePassage::Intro;
  } else {
    // Built before the erase, which would move the loud passage whose start is read here.
    const Passage intro{0.0, passages[f].debut, SortePassage::Intro};
    passages.erase(passages.begin(), passages.begin() + static_cast<std::ptrdiff_t>(f));
    passages.insert(passages.begin(), intro);
  }
}

// The range must not be empty, as its size is the divisor; `montee_acceptee` ensures this by
// requiring six samples first.
double moyenne(const std::vector<double>& v, std::size_t debut, std::size_t fin) {
  double somme = 0;
  for (std::size_t i = debut; i < fin; ++i) somme += v[i];
  return somme / static_cast<double>(fin - debut);
}

// Whether the level rises steadily from `depart` to the loud part at `t_fort`.
bool montee_acceptee(const std::vector<double>& en, double depart, double t_fort, double l) {
  std::vector<double> ts, ys;
  const std::size_t premier = commun::indice_borne(std::floor(2 * (depart - EPS)) - 1, en.size());
  for (std::size_t i = premier; i < en.size(); ++i) {
    const double t = static_cast<double>(i) * 0.5;
    // Only half seconds that end by the loud part count, so its own level cannot create the slope.
    if (t + 0.5 > t_fort + EPS) break;
    if (t < depart - EPS) continue;
    ts.push_back(t);
    ys.push_back(en[i]);
  }
  const std::size_t n = ts.size();
  // Fewer than six samples, that is under 3 s, are too few to judge.
  if (n < 6) return false;
  const double tm = moyenne(ts, 0, n), ym = moyenne(ys, 0, n);
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sxy += (ts[i] - tm) * (ys[i] - ym);
    sxx += (ts[i] - tm) * (ts[i] - tm);
  }
  const double pente = sxy / std::max(sxx, 0.000001);
  // The least-squares slope must predict a rise above 0.15 over four bars; with 2 s bars that is
  // more than 0.01875 a second.
  if (!(pente * 4 * l > 0.15)) return false;
  // The last third takes the remainder: 8 samples split into 2, 2 and 4. Each third must beat the
  // previous one by more than 0.02, which rejects a single late jump.
  const std::size_t q = n / 3;
  const double m1 = moyenne(ys, 0, q), m2 = moyenne(ys, q, 2 * q), m3 = moyenne(ys, 2 * q, n);
  return m1 < m2 - 0.02 && m2 < m3 - 0.02;
}

void marquer_montees(std::vector<Passage>& passages, const std::vector<double>& e, const GrilleTemps& g) {
  const std::vector<double> en = normaliser_par_centiles(moyenne_glissante(e, 1));
  const double p = g.periode, l = 4 * p;
  for (std::size_t j = 1; j < passages.size(); ++j) {
    const SortePassage avant = passages[j - 1].sorte;
    if (!est_fort(passages[j].sorte) ||
        !(avant == SortePassage::Intro || avant == SortePassage::Calme || avant == SortePassage::Couplet))
      continue;
    const double t = passages[j].debut, a = passages[j - 1].debut;
    // Counts the bars starting at least one beat before the loud part. When that part starts on a
    // bar, `mesures[c - k]` is therefore k bars earlier.
    std::size_t c = 0;
    while (c < g.mesures.size() && g.mesures[c] <= t - p) ++c;
    // The longest build-up is tried first, from eight bars down to two, and the first accepted one
    // wins.
    for (std::size_t k = 8; k >= 2; --k) {
      if (c < k) continue;
      const double candidat = g.mesures[c - k];
      if (candidat < a - EPS) continue;
      if (!montee_acceptee(en, candidat, t, l)) continue;
      // A remainder under 4 s is not worth keeping, so the whole previous passage becomes the
      // build-up.
      if (candidat - a < 4.0) {
        passages[j - 1].sorte = SortePassage::Montee;
      } else {
        passages[j - 1].fin = candidat;
        passages.insert(passages.begin() + static_cast<std::ptrdiff_t>(j), Passage{candidat, t, SortePassage::Montee});
        // The insertion pushed the loud passage to j + 1; this puts `j` back on it.
        ++j;
      }
      break;
    }
  }
}

}  // namespace

void fusionner_pareils(std::vector<Passage>& passages) {
  std::vector<Passage> r;
  for (const Passage& p : passages) {
    // Extending only the end relies on passages being sorted and touching each other.
    if (!r.empty() && r.back().sorte == p.sorte)
      r.back().fin = p.fin;
    else
      r.push_back(p);
  }
  passages = std::move(r);
}

std::vector<std::size_t> voisins_fusionnables(const std::vector<Passage>& passages, std::size_t i) {
  std::vector<std::size_t> v;
  // The one before comes first; `absorber_un` counts on this order to settle ties.
  if (i >= 1 && sorte_de_niveau(passages[i - 1].sorte)) v.push_back(i - 1);
  if (i + 1 < passages.size() && sorte_de_niveau(passages[i + 1].sorte)) v.push_back(i + 1);
  return v;
}

void absorber_courts(std::vector<Passage>& passages, const std::vector<float>& c, double minimum) {
  // Ends because each successful call removes one passage.
  while (absorber_un(passages, c, minimum)) {
  }
}

void poser_passage(std::vector<Passage>& passages, double a, double b, SortePassage sorte) {
  std::vector<Passage> r;
  for (const Passage& p : passages) {
    if (a >= p.fin || b <= p.debut) {
      r.push_back(p);
      continue;
    }
    // A passage covered in its middle leaves two pieces: Silence over 10 to 20 s of a Couplet from
    // 0 to 30 s leaves 0 to 10 and 20 to 30. Remainders no longer than `EPS` are dropped.
    if (a - p.debut > EPS) r.push_back({p.debut, a, p.sorte});
    if (p.fin - b > EPS) r.push_back({b, p.fin, p.sorte});
  }
  r.push_back({a, b, sorte});
  std::stable_sort(r.begin(), r.end(),
                   [](const Passage& x, const Passage& y) { return commun::avant_ordre_total(x.debut, y.debut); });
  passages = std::move(r);
}

std::vector<Passage> decouper_passages(const Analyse& a, const GrilleTemps& g, std::size_t nb) {
  const std::vector<float> c = courbe_combinee(a, nb);
  if (c.empty()) return {};
  const double l = 4 * g.periode;
  std::vector<Passage> passages = passages_de_niveau(c, bornes_de_mesures(c, g, a.duree));
  fusionner_pareils(passages);
  // Just under two bars, so a passage of two full bars survives. Absorbing can leave two passages
  // of one kind side by side, hence the second merge.
  absorber_courts(passages, c, 1.9 * l);
  fusionner_pareils(passages);
  for (const Silence& s : silences(a))
    if (s.debut > EPS && s.fin < a.duree - EPS) poser_passage(passages, s.debut, s.fin, SortePassage::Silence);
  const std::vector<double> e = energie_par_demi_seconde(a);
  poser_fin(passages, e, a.duree);
  // Painting silences and the ending can cut level passages into short scraps, which are absorbed
  // here.
  absorber_courts(passages, c, 4.0);
  fusionner_pareils(passages);
  // Counted after the last merge, which may still join loud parts. A single one stays Fort; from
  // two on, all become Refrain, a kind the absorbing step no longer touches.
  if (std::count_if(passages.begin(), passages.end(), [](const Passage& p) { return p.sorte == SortePassage::Fort; }) >= 2)
    for (Passage& p : passages)
      if (p.sorte == SortePassage::Fort) p.sorte = SortePassage::Refrain;
  // Pauses come before build-ups so that a short quiet gap between loud parts is not turned into a
  // Montée.
  marquer_pauses(passages, l);
  marquer_intro(passages);
  marquer_montees(passages, e, g);
  return passages;
}

}  // namespace analyse
