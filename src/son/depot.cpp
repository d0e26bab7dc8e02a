// The drop walk, its sort, the pending slot and its 120 s check.
#include "son/depot.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

#include "commun/minuscules.h"
#include "son/dossier_musiques.h"

namespace son {
namespace {

// Only A to Z are folded; every other byte, accented letters in UTF-8 included, must match
// exactly.
bool egal_sans_casse_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto bas = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (bas(a[i]) != bas(b[i])) return false;
  }
  return true;
}

// Paths compared component by component, each as bytes.
bool avant_par_composants(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Differs from comparing whole strings: "a/b" sorts before "a-b" here because "a" is a prefix of
  // "a-b", whereas byte by byte '-' comes before '/'.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](const std::filesystem::path& x, const std::filesystem::path& y) {
                                        return x.native() < y.native();
                                      });
}

// With both end iterators given, paths of different lengths compare unequal instead of being read
// past their end.
bool memes_composants(const std::filesystem::path& a, const std::filesystem::path& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const std::filesystem::path& x, const std::filesystem::path& y) { return x.native() == y.native(); });
}

}  // namespace

void parcourir_depot(const std::filesystem::path& chemin, int profondeur, std::vector<std::filesystem::path>& musiques,
                     std::vector<std::string>& refusees) {
  const std::string nom = nom_de_fichier(chemin);
  struct stat etat;
  // stat follows symbolic links, so a linked folder is walked too, and the depth limit is what
  // ends a loop of links. When stat fails, the path is still sorted by its name below.
  if (::stat(chemin.c_str(), &etat) == 0 && S_ISDIR(etat.st_mode)) {
    // A file at depth 3 is still taken; only a folder there stays closed, without being reported
    // as refused.
    if (profondeur == 3) return;
    std::error_code e;
    std::filesystem::directory_iterator liste(chemin, e);
    if (e) return;
    std::vector<std::filesystem::path> entrees;
    for (const std::filesystem::directory_iterator fin; liste != fin;) {
      entrees.push_back(liste->path());
      liste.increment(e);
      // A read error midway keeps the entries already listed.
      if (e) break;
    }
    for (const auto& entree : entrees) parcourir_depot(entree, profondeur + 1, musiques, refusees);
    return;
  }
  // Tested before the hidden-file rule, so ".a.mp3" is kept as a music.
  if (est_une_musique(chemin)) {
    musiques.push_back(chemin);
    return;
  }
  if (!nom.empty() && (nom.front() == '.' || egal_sans_casse_ascii(nom, "desktop.ini") ||
                       egal_sans_casse_ascii(nom, "thumbs.db")))
    return;
  refusees.push_back(nom);
}

void trier_depot(std::vector<std::filesystem::path>& musiques, std::vector<std::string>& refusees) {
  if (musiques.size() >= 2) {
    std::vector<std::pair<std::string, std::filesystem::path>> cles;
    // The key is computed before emplace_back moves the path out, so both arguments may use `m`.
    for (auto& m : musiques) cles.emplace_back(commun::en_minuscules(nom_de_fichier(m)), std::move(m));
    std::stable_sort(cles.begin(), cles.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      // The tie-break on the path puts identical paths side by side, which the duplicate check
      // below needs since it looks only at the last one kept.
      return avant_par_composants(a.second, b.second);
    });
    musiques.clear();
    for (auto& [cle, chemin] : cles)
      if (musiques.empty() || !memes_composants(musiques.back(), chemin)) musiques.push_back(std::move(chemin));
  }
  // Cut after the duplicates are gone, so they take up none of the 300 places.
  if (musiques.size() > maximum_depot) musiques.resize(maximum_depot);
  if (refusees.size() >= 2) {
    std::vector<std::pair<std::string, std::string>> cles;
    for (auto& r : refusees) cles.emplace_back(commun::en_minuscules(r), std::move(r));
    // Ties keep the walk's order: "A.txt", "a.txt", "A.txt" all stay, as no two neighbours are
    // equal.
    std::stable_sort(cles.begin(), cles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    refusees.clear();
    for (auto& [cle, nom] : cles)
      if (refusees.empty() || refusees.back() != nom) refusees.push_back(std::move(nom));
  }
  if (refusees.size() > maximum_depot) refusees.resize(maximum_depot);
}

Depot recevoir_depot(const std::vector<std::filesystem::path>& chemins, double x, double y, double echelle,
                     std::atomic<std::uint32_t>& compteur, EmplacementDepot& emplacement, InstantMonotone maintenant) {
  std::vector<std::filesystem::path> musiques;
  std::vector<std::string> refusees;
  for (const auto& c : chemins) parcourir_depot(c, 0, musiques, refusees);
  trier_depot(musiques, refusees);
  Depot depot;
  // fetch_add answers the value before the increment, so concurrent drops get distinct numbers.
  depot.depot = compteur.fetch_add(1);
  // Names are taken before the paths are moved into the slot, and follow the same order.
  for (const auto& m : musiques) depot.musiques.push_back(nom_de_fichier(m));
  depot.refusees = std::move(refusees);
  // A zero, negative or non-finite scale counts as 1; at 1.5, x = 300 gives 200.
  const double e = echelle > 0 && std::isfinite(echelle) ? echelle : 1.0;
  const double lx = x / e, ly = y / e;
  if (std::isfinite(lx)) depot.x = lx;
  if (std::isfinite(ly)) depot.y = ly;
  *emplacement.verrouiller() = DepotEnAttente{depot.depot, maintenant, std::move(musiques)};
  return depot;
}

std::optional<std::vector<std::filesystem::path>> depot_accepte(EmplacementDepot& emplacement, std::uint32_t numero,
                                                                InstantMonotone maintenant) {
  // The guard is held until the return, so the paths are copied under the lock.
  auto garde = emplacement.verrouiller();
  // A newer drop overwrites the slot, so an older number fails here even within its 120 s.
  if (!garde->has_value() || (*garde)->numero != numero || maintenant - (*garde)->moment > duree_depot)
    return std::nullopt;
  return (*garde)->chemins;
}

}  // namespace son
