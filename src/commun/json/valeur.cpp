// JSON values: construction, comparison, the value-tree form, and the bridges to nlohmann.
#include "commun/json/valeur.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

namespace json {

// Growing a list of values moves them rather than copying whole subtrees.
static_assert(std::is_nothrow_move_constructible_v<Valeur> && std::is_nothrow_move_constructible_v<Membre>);

// Searches from the back, so the first match met is the last one written when a key is repeated.
const Valeur* Valeur::membre(std::string_view cle) const {
  for (auto it = membres.rbegin(); it != membres.rend(); ++it)
    if (it->cle == cle) return &it->valeur;
  return nullptr;
}

// Whole numbers beyond 2^53 may be rounded here, since a double cannot hold them all exactly.
double Valeur::nombre() const {
  switch (sorte) {
    case Sorte::Entier: return static_cast<double>(entier);
    case Sorte::EntierNegatif: return static_cast<double>(entier_negatif);
    case Sorte::Reel: return reel;
    default: return 0;
  }
}

Valeur Valeur::nul() { return Valeur{}; }

Valeur Valeur::hors_plage(std::string chiffres) {
  Valeur v;
  v.sorte = Sorte::HorsPlage;
  v.texte = std::move(chiffres);
  return v;
}

Valeur Valeur::de_booleen(bool b) {
  Valeur v;
  v.sorte = Sorte::Booleen;
  v.booleen = b;
  return v;
}

Valeur Valeur::de_entier(std::uint64_t n) {
  Valeur v;
  v.sorte = Sorte::Entier;
  v.entier = n;
  return v;
}

// Zero and positive numbers take the Entier kind, so a given whole number has one form whichever
// factory built it. Equality relies on this, as it compares kinds first.
Valeur Valeur::de_entier_signe(std::int64_t n) {
  if (n >= 0) return de_entier(static_cast<std::uint64_t>(n));
  Valeur v;
  v.sorte = Sorte::EntierNegatif;
  v.entier_negatif = n;
  return v;
}

float f32_sature(double d) {
  // Casting a finite double beyond the float range is undefined in C++, so it is clamped first:
  // 1e39 gives FLT_MAX, -1e39 gives -FLT_MAX. Infinities and NaN skip the clamp and go through the
  // cast.
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return d < 0 ? -FLT_MAX : FLT_MAX;
  return static_cast<float>(d);
}

Valeur Valeur::de_reel(double r) {
  Valeur v;
  v.sorte = Sorte::Reel;
  v.reel = r;
  // Derived from the 64-bit value, as there are no decimal digits to start from here.
  v.reel32 = f32_sature(r);
  return v;
}

Valeur Valeur::de_texte(std::string t) {
  Valeur v;
  v.sorte = Sorte::Texte;
  v.texte = std::move(t);
  return v;
}

Valeur Valeur::tableau() { return tableau(std::vector<Valeur>{}); }
Valeur Valeur::objet() { return objet(std::vector<Membre>{}); }

Valeur Valeur::tableau(std::vector<Valeur> elements) {
  Valeur v;
  v.sorte = Sorte::Tableau;
  v.elements = std::move(elements);
  return v;
}

Valeur Valeur::objet(std::vector<Membre> membres) {
  Valeur v;
  v.sorte = Sorte::Objet;
  v.membres = std::move(membres);
  return v;
}

bool operator==(const Membre& a, const Membre& b) { return a.cle == b.cle && a.valeur == b.valeur; }

// Kinds must match before contents are compared, so the whole number 1 differs from the real 1.0.
// Arrays and objects recurse through their vectors, which makes member order count: {"a":1,"b":2}
// differs from {"b":2,"a":1}. The 32-bit form of a real takes no part.
bool operator==(const Valeur& a, const Valeur& b) {
  if (a.sorte != b.sorte) return false;
  switch (a.sorte) {
    case Valeur::Sorte::Nul: return true;
    case Valeur::Sorte::Booleen: return a.booleen == b.booleen;
    case Valeur::Sorte::Entier: return a.entier == b.entier;
    case Valeur::Sorte::EntierNegatif: return a.entier_negatif == b.entier_negatif;
    case Valeur::Sorte::Reel: return a.reel == b.reel;
    case Valeur::Sorte::Texte:
    case Valeur::Sorte::HorsPlage: return a.texte == b.texte;
    case Valeur::Sorte::Tableau: return a.elements == b.elements;
    case Valeur::Sorte::Objet: return a.membres == b.membres;
  }
  return false;
}

namespace {

std::string avec_position(const std::string& message, Position p) {
  if (!p.connue()) return message;
  return message + " at line " + std::to_string(p.ligne) + " column " + std::to_string(p.colonne);
}

}  // namespace

// The base class is initialised first, so the full text is composed from `message` before the
// string is moved into message_.
Erreur::Erreur(std::string message, Position position)
    : std::runtime_error(avec_position(message, position)), message_(std::move(message)), position_(position) {}

// Copies field by field rather than whole, which leaves debut and fin at their unknown default at
// every level of the recursion.
Valeur comme_arbre(const Valeur& v) {
  Valeur arbre;
  arbre.sorte = v.sorte;
  arbre.booleen = v.booleen;
  arbre.entier = v.entier;
  arbre.entier_negatif = v.entier_negatif;
  arbre.reel = v.reel;
  arbre.reel32 = v.reel32;
  arbre.texte = v.texte;
  arbre.elements.reserve(v.elements.size());
  for (const auto& e : v.elements) arbre.elements.push_back(comme_arbre(e));
  // Stable sort by key, then keep the last of each run of equal keys.
  std::vector<const Membre*> tries;
  // Pointers are sorted instead of members, so the source stays untouched and no subtree is copied
  // just to be dropped as a duplicate.
  tries.reserve(v.membres.size());
  for (const auto& m : v.membres) tries.push_back(&m);
  // Stability keeps equal keys in text order, which is what makes the end of a run the last one
  // written. Members b:1, a:2, b:3 sort to a:2, b:1, b:3; b:1 is then skipped, leaving a:2, b:3.
  std::stable_sort(tries.begin(), tries.end(), [](const Membre* a, const Membre* b) { return a->cle < b->cle; });
  for (std::size_t i = 0; i < tries.size(); ++i) {
    if (i + 1 < tries.size() && tries[i + 1]->cle == tries[i]->cle) continue;
    arbre.membres.push_back(Membre{tries[i]->cle, {}, comme_arbre(tries[i]->valeur)});
  }
  return arbre;
}

nlohmann::json vers_nlohmann(const Valeur& v) {
  switch (v.sorte) {
    case Valeur::Sorte::Nul: return nullptr;
    case Valeur::Sorte::Booleen: return v.booleen;
    case Valeur::Sorte::Entier: return v.entier;
    case Valeur::Sorte::EntierNegatif: return v.entier_negatif;
    case Valeur::Sorte::Reel: return v.reel;
    case Valeur::Sorte::Texte: return v.texte;
    // A nlohmann number has no place for these digits, so the conversion fails, giving the
    // position just after the number.
    case Valeur::Sorte::HorsPlage: throw Erreur("number out of range", v.fin);
    case Valeur::Sorte::Tableau: {
      auto j = nlohmann::json::array();
      for (const auto& e : v.elements) j.push_back(vers_nlohmann(e));
      return j;
    }
    case Valeur::Sorte::Objet: {
      auto j = nlohmann::json::object();
      // Assigning through the key lets a later duplicate replace an earlier one, the same choice
      // as membre() and comme_arbre().
      for (const auto& m : v.membres) j[m.cle] = vers_nlohmann(m.valeur);
      return j;
    }
  }
  return nullptr;
}

namespace {

// `profondeur` counts the arrays and objects already entered around `j`. Scalars and binary data
// return from the switch; only arrays and objects reach the depth check below it.
Valeur depuis_nlohmann_a(const nlohmann::json& j, int profondeur) {
  using T = nlohmann::json::value_t;
  switch (j.type()) {
    case T::null:
    case T::discarded: return Valeur::nul();
    case T::boolean: return Valeur::de_booleen(j.get<bool>());
    case T::number_unsigned: return Valeur::de_entier(j.get<std::uint64_t>());
    // This nlohmann kind can also hold a number that is not negative; de_entier_signe then brings
    // it back to Entier.
    case T::number_integer: return Valeur::de_entier_signe(j.get<std::int64_t>());
    case T::number_float: {
      // A value built with an infinite real: refused, as "1e400" is when read from text.
      const double d = j.get<double>();
      if (!std::isfinite(d)) throw Erreur("number out of range");
      return Valeur::de_reel(d);
    }
    case T::string: return Valeur::de_texte(j.get_ref<const std::string&>());
    // Bytes become an array of whole numbers from 0 to 255, one for each byte.
    case T::binary: {
      Valeur v = Valeur::tableau();
      for (auto octet : j.get_binary()) v.elements.push_back(Valeur::de_entier(octet));
      return v;
    }
    case T::array:
    case T::object: break;
  }
  // The outermost container arrives with 0, so 128 nested levels pass and the 129th, arriving with
  // 128, fails before its contents are visited.
  if (profondeur >= profondeur_maximale) throw Erreur("recursion limit exceeded");
  if (j.is_array()) {
    Valeur v = Valeur::tableau();
    v.elements.reserve(j.size());
    for (const auto& e : j) v.elements.push_back(depuis_nlohmann_a(e, profondeur + 1));
    return v;
  }
  Valeur v = Valeur::objet();
  v.membres.reserve(j.size());
  // The key's position stays unknown, as there is no text behind it.
  for (const auto& [cle, valeur] : j.items()) v.membres.push_back(Membre{cle, {}, depuis_nlohmann_a(valeur, profondeur + 1)});
  return v;
}

}  // namespace

Valeur depuis_nlohmann(const nlohmann::json& j) { return depuis_nlohmann_a(j, 0); }

}  // namespace json
