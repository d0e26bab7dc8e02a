// Reading an enumeration by its name.
#include "commun/json/enumeration.h"

#include <string>

#include "commun/json/lecture.h"

namespace json {

namespace {

// Finds the rank of a name in a list, taking the name from a string or from the single key of an
// object. lire_enumeration checks the shape, rang_du_nom searches in order and returns the first
// match, and attendus words the accepted names once the search has failed.
std::string attendus(std::span<const std::string_view> noms) {
  const auto cite = [](std::string_view n) { return "`" + std::string(n) + "`"; };
  if (noms.size() == 1) return cite(noms[0]);
  if (noms.size() == 2) return cite(noms[0]) + " or " + cite(noms[1]);
  std::string texte = "one of ";
  for (std::size_t i = 0; i < noms.size(); ++i) texte += (i ? ", " : "") + cite(noms[i]);
  return texte;
}

std::size_t rang_du_nom(const Valeur& lieu, std::string_view nom, std::span<const std::string_view> noms) {
  for (std::size_t i = 0; i < noms.size(); ++i)
    if (noms[i] == nom) return i;
  throw erreur_sur(lieu, "unknown variant `" + std::string(nom) + "`, expected " + attendus(noms));
}

}  // namespace

std::size_t lire_enumeration(const Valeur& v, std::string_view nom_enum, std::span<const std::string_view> noms) {
  if (v.est_texte()) return rang_du_nom(v, v.texte, noms);
  if (!v.est_objet()) throw erreur_type(v, "enum " + std::string(nom_enum));
  if (v.membres.size() != 1) throw erreur_valeur(v, "map with a single key");
  const Membre& m = v.membres.front();
  // The name is judged before the value, so an unknown key holding 1 is reported as an unknown
  // variant.
  const std::size_t rang = rang_du_nom(v, m.cle, noms);
  if (!m.valeur.est_nul()) throw erreur_type(m.valeur, "unit variant");
  return rang;
}

}  // namespace json
