// Lexical path computations for the "path" plug-in.
#include "plateforme/chemins_coquille.h"

#include "appli/arguments.h"

namespace plateforme::chemins {
namespace {

// Treats paths purely as text: parties_de cuts a path at each "/" and drops empty parts, and the
// operations work on that list. Joining and resolving build one string and finish in normaliser.
// The base name and the extension both come from dernier_nom, while dossier_parent works from the
// parts directly, without resolving "..". The parts are views into the caller's text, which must
// outlive them.
std::vector<std::string_view> parties_de(std::string_view chemin) {
  std::vector<std::string_view> r;
  std::size_t debut = 0;
  while (debut <= chemin.size()) {
    std::size_t fin = chemin.find('/', debut);
    if (fin == std::string_view::npos) fin = chemin.size();
    if (fin > debut) r.push_back(chemin.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return r;
}

// The last named part of a path as the system reads it ("a/b/." is "b"; "a/.." has none).
std::string_view dernier_nom(std::string_view chemin) {
  std::vector<std::string_view> p = parties_de(chemin);
  while (!p.empty() && p.back() == ".") p.pop_back();
  if (p.empty() || p.back() == "..") return {};
  return p.back();
}

}  // namespace

std::string normaliser(std::string_view chemin) {
  const bool absolu = est_absolu(chemin);
  std::vector<std::string_view> pile;
  for (std::string_view p : parties_de(chemin)) {
    if (p == ".") continue;
    // A ".." already on the stack can't be taken back, so "a/../../b" gives "../b", whereas
    // "/../b" gives "/b".
    if (p == ".." && !pile.empty() && pile.back() != "..") {
      pile.pop_back();
    } else if (p == ".." && absolu) {
      continue;
    } else {
      pile.push_back(p);
    }
  }
  std::string r = absolu ? "/" : "";
  for (std::size_t i = 0; i < pile.size(); ++i) r.append(i == 0 ? "" : "/").append(pile[i]);
  return r.empty() ? "." : r;
}

std::string joindre(const std::vector<std::string>& parties) {
  std::string r;
  for (const std::string& p : parties) {
    if (p.empty()) continue;
    // An absolute part discards what came before: "a", "/b", "c" gives "/b/c".
    if (est_absolu(p) || r.empty())
      r = p;
    else
      r.append("/").append(p);
  }
  return normaliser(r);
}

std::string resoudre(const std::vector<std::string>& parties, const std::string& courant) {
  // courant goes first, so an absolute part replaces it and no parts at all yield courant itself,
  // normalised.
  std::vector<std::string> tout{courant};
  tout.insert(tout.end(), parties.begin(), parties.end());
  return joindre(tout);
}

std::string nom_de_base(std::string_view chemin, std::string_view ext) {
  std::string_view nom = dernier_nom(chemin);
  if (nom.empty()) throw appli::ErreurPont("Could not get file name");
  // The strict size comparison keeps a name that equals ext whole, so the result is never empty.
  if (!ext.empty() && nom.size() > ext.size() && nom.ends_with(ext)) nom.remove_suffix(ext.size());
  return std::string(nom);
}

std::string dossier_parent(std::string_view chemin) {
  std::vector<std::string_view> p = parties_de(chemin);
  while (!p.empty() && p.back() == ".") p.pop_back();
  if (p.empty()) throw appli::ErreurPont("Could not get parent");
  p.pop_back();
  // The parent of "/a" is "/", that of "a" is an empty string.
  std::string r = est_absolu(chemin) ? "/" : "";
  for (std::size_t i = 0; i < p.size(); ++i) r.append(i == 0 ? "" : "/").append(p[i]);
  return r;
}

std::string extension(std::string_view chemin) {
  const std::string_view nom = dernier_nom(chemin);
  const std::size_t point = nom.rfind('.');
  // A leading dot isn't an extension (".profil" fails), but "a." succeeds with an empty one.
  if (point == std::string_view::npos || point == 0) throw appli::ErreurPont("Could not get extension");
  return std::string(nom.substr(point + 1));
}

bool est_absolu(std::string_view chemin) { return chemin.starts_with('/'); }

}  // namespace plateforme::chemins
