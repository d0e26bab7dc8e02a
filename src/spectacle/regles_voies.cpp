// The lane rules that every list of lanes passes through, and the act's size limits.
#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "commun/reels.h"
#include "commun/texte.h"
#include "spectacle/voie.h"

namespace spectacle {

namespace {

constexpr double DUREE_MINIMALE = 0.05;
constexpr double JOUR = 86400;
constexpr double FONDU_MAXIMAL = 30;

// Drops what is empty (when asked), cuts each text, drops repeats, keeps the first `nombre`.
std::vector<std::string> textes_distincts(const std::vector<std::string>& textes, std::size_t longueur,
                                          std::size_t nombre, bool sans_vides) {
  std::vector<std::string> gardes;
  for (const std::string& t : textes) {
    if (sans_vides && t.empty()) continue;
    // Cut before comparing, so texts that differ only past the limit count as repeats: with a
    // length of 3, "abcd" and "abce" leave one "abc".
    std::string coupe = commun::premiers_caracteres(t, longueur);
    if (std::find(gardes.begin(), gardes.end(), coupe) != gardes.end()) continue;
    gardes.push_back(std::move(coupe));
    // Tested after the addition, so `nombre` must be at least 1; with 0 the sizes would never be
    // equal and the list would have no limit.
    if (gardes.size() == nombre) break;
  }
  return gardes;
}

bool temps_finis(const Bloc& b) {
  return std::isfinite(b.debut) && std::isfinite(b.duree) && std::isfinite(b.arrivee) && std::isfinite(b.depart);
}

// The entry fade is served first and the exit fade gets what remains: for a duration of 10, fades
// of 8 and 5 become 8 and 2. The duration must already be final.
void borner_passages(Bloc& b) {
  b.arrivee = std::min(std::clamp(b.arrivee, 0.0, FONDU_MAXIMAL), b.duree);
  b.depart = std::min(std::clamp(b.depart, 0.0, FONDU_MAXIMAL), b.duree - b.arrivee);
}

void ranger_bloc(Bloc& b) {
  b.debut = commun::arrondi_millieme(std::clamp(b.debut, 0.0, JOUR));
  b.duree = commun::arrondi_millieme(std::clamp(b.duree, DUREE_MINIMALE, JOUR));
  borner_passages(b);
  b.nom = commun::premiers_caracteres(b.nom, 60);
  b.boutons = textes_distincts(b.boutons, 40, 12, false);
}

// Cuts each block at the start of the next, removing what is left too short, and stretches a
// block to meet the next when the gap is 0.02 s or less.
void resoudre_chevauchements(std::vector<Bloc>& blocs) {
  // Needs blocks sorted by start, since each one is compared only with its successor.
  std::vector<Bloc> gardes;
  for (std::size_t i = 0; i < blocs.size(); ++i) {
    Bloc b = std::move(blocs[i]);
    if (i + 1 < blocs.size()) {
      const double suivant = blocs[i + 1].debut;
      if (b.debut + b.duree > suivant) {
        // Blocks at 0 for 5 s and at 3 give the first a duration of 3. With equal starts the
        // duration falls to 0 and the earlier block is dropped, so the last one in the list wins.
        b.duree = suivant - b.debut;
        if (b.duree < DUREE_MINIMALE) continue;
      }
      if (suivant - (b.debut + b.duree) <= 0.02) b.duree = suivant - b.debut;
      // The duration may have just shrunk, so the fades must be fitted again.
      borner_passages(b);
    }
    gardes.push_back(std::move(b));
  }
  blocs = std::move(gardes);
}

void ranger_blocs(std::vector<Bloc>& blocs) {
  // Must come first: std::clamp lets a NaN through. Bounding then precedes sorting because it can
  // change the starts.
  std::erase_if(blocs, [](const Bloc& b) { return !temps_finis(b); });
  for (Bloc& b : blocs) ranger_bloc(b);
  std::stable_sort(blocs.begin(), blocs.end(),
                   [](const Bloc& a, const Bloc& b) { return commun::avant_ordre_total(a.debut, b.debut); });
  resoudre_chevauchements(blocs);
}

void nommer_blocs(std::vector<Voie>& voies) {
  // Ids already present are gathered first, so a made-up id never takes one that a later block
  // holds. For "", "b-1", "b-1" the result is "b-2", "b-1", "b-3".
  std::set<std::string, std::less<>> notes;
  for (const Voie& v : voies)
    for (const Bloc& b : v.blocs)
      if (!b.id.empty()) notes.insert(b.id);
  std::set<std::string, std::less<>> pris;
  std::uint64_t n = 1;
  for (Voie& v : voies) {
    for (Bloc& b : v.blocs) {
      if (b.id.empty() || pris.contains(b.id)) {
        while (notes.contains("b-" + std::to_string(n)) || pris.contains("b-" + std::to_string(n))) ++n;
        b.id = "b-" + std::to_string(n);
      }
      pris.insert(b.id);
    }
  }
}

void nommer_voies(std::vector<Voie>& voies) {
  std::set<std::string, std::less<>> passes;
  for (Voie& v : voies) {
    // front() needs at least one lamp; normaliser_voies removes lanes without lamps before calling
    // this.
    std::string id = v.id.empty() ? "v-" + v.lampes.front() : v.id;
    id = commun::premiers_caracteres(id, 80);
    if (passes.contains(id)) {
      for (std::uint64_t k = 2;; ++k) {
        const std::string suffixe = "-" + std::to_string(k);
        // The base is shortened to leave room for the suffix: a repeated id of 80 characters keeps
        // 78 and gains "-2".
        std::string candidat = commun::premiers_caracteres(id, 80 - suffixe.size()) + suffixe;
        if (!passes.contains(candidat)) {
          id = std::move(candidat);
          break;
        }
      }
    }
    passes.insert(id);
    v.id = std::move(id);
    v.nom = commun::premiers_caracteres(v.nom, 60);
  }
}

}  // namespace

void normaliser_voies(std::vector<Voie>& voies) {
  for (Voie& v : voies) v.lampes = textes_distincts(v.lampes, 64, 64, true);
  std::erase_if(voies, [](const Voie& v) { return v.lampes.empty(); });
  for (Voie& v : voies) ranger_blocs(v.blocs);
  nommer_blocs(voies);
  nommer_voies(voies);
  // Done last, because cleaning can empty a lane. A muted lane stays even without blocks.
  std::erase_if(voies, [](const Voie& v) { return v.blocs.empty() && !v.muette; });
}

std::optional<std::string> verifier_taille_voies(const std::vector<Voie>& voies) {
  if (voies.size() > MAX_VOIES) return "Trop de pistes dans cet acte (64 au plus).";
  std::size_t blocs = 0;
  // The block limit is for the whole act, not for each lane; exactly MAX_BLOCS is accepted.
  for (const Voie& v : voies) blocs += v.blocs.size();
  if (blocs > MAX_BLOCS) return "Trop de blocs dans cet acte (4 000 au plus).";
  return std::nullopt;
}

}  // namespace spectacle
