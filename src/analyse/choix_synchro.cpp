// The synchro choices: default, normalisation and equality with the default.
#include "analyse/choix_synchro.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "commun/json/ecrivain_compact.h"
#include "commun/json/ecriture.h"
#include "commun/json/en_valeur.h"
#include "commun/json/membres.h"

namespace analyse {

namespace {

constexpr std::size_t MAX_COULEURS = 4;
constexpr std::size_t MAX_SANS = 64;

// The comparison is exact, including case: "Forte" does not match "forte".
bool parmi(const std::string& texte, std::initializer_list<std::string_view> noms) {
  return std::find(noms.begin(), noms.end(), texte) != noms.end();
}

// Removes every element equal to an earlier one, then keeps the first `maximum`.
template <class T>
void dedoublonner(std::vector<T>& l, std::size_t maximum) {
  // First occurrences keep their order: A, B, A, C with a maximum of 2 gives A, B. Elements are
  // compared with `uniques` only, so those already moved out of `l` are not read again.
  std::vector<T> uniques;
  for (T& e : l)
    if (std::find(uniques.begin(), uniques.end(), e) == uniques.end()) uniques.push_back(std::move(e));
  // Cutting after the duplicates are gone keeps repeats from using up places.
  if (uniques.size() > maximum) uniques.resize(maximum);
  l = std::move(uniques);
}

// An array of exactly four whole numbers 0..255 written without sign, fraction or exponent.
std::optional<Couleur> couleur_valable(const json::Valeur& v) {
  if (!v.est_tableau() || v.elements.size() != 4) return std::nullopt;
  Couleur c{};
  for (std::size_t i = 0; i < 4; ++i) {
    const json::Valeur& e = v.elements[i];
    // The range is tested before the narrowing below, where 256 would otherwise become 0.
    if (e.sorte != json::Valeur::Sorte::Entier || e.entier > 255) return std::nullopt;
    c[i] = static_cast<std::uint8_t>(e.entier);
  }
  return c;
}

// Each field is taken on its own: one of the wrong kind keeps its present value, and a bad entry
// in a list is skipped without losing its neighbours. Allowed names and list sizes are left to
// `ranger_choix_synchro`.
void lire_champs(const json::Valeur& v, ChoixSynchro& c) {
  if (const json::Valeur* style = v.membre("style"); style && style->est_texte()) c.style = style->texte;
  if (const json::Valeur* couleurs = v.membre("couleurs"); couleurs && couleurs->est_tableau())
    for (const json::Valeur& e : couleurs->elements)
      if (auto couleur = couleur_valable(e)) c.couleurs.push_back(*couleur);
  if (const json::Valeur* intensite = v.membre("intensite"); intensite && intensite->est_texte())
    c.intensite = intensite->texte;
  if (const json::Valeur* mouvements = v.membre("mouvements"); mouvements && mouvements->est_booleen())
    c.mouvements = mouvements->booleen;
  if (const json::Valeur* sans = v.membre("sans"); sans && sans->est_tableau())
    for (const json::Valeur& e : sans->elements)
      if (e.est_texte()) c.sans.push_back(e.texte);
  // Too large a number is held at the 32-bit maximum: 4294967296 becomes 4294967295 instead of
  // wrapping to 0.
  if (const json::Valeur* variante = v.membre("variante");
      variante && variante->sorte == json::Valeur::Sorte::Entier)
    c.variante = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(variante->entier, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

ChoixSynchro choix_synchro_par_defaut() { return ChoixSynchro{}; }

void ranger_choix_synchro(ChoixSynchro& c) {
  if (!parmi(c.style, {"chaleureux", "fete", "elegant", "perso"})) c.style = "chaleureux";
  if (!parmi(c.intensite, {"douce", "normale", "forte"})) c.intensite = "normale";
  // Must run before the count below: "perso" with the same colour given twice is left with one
  // colour, so the style falls back to "chaleureux".
  dedoublonner(c.couleurs, MAX_COULEURS);
  if (c.style == "perso" && c.couleurs.size() < 2) c.style = "chaleureux";
  dedoublonner(c.sans, MAX_SANS);
}

bool synchro_par_defaut(const ChoixSynchro& c) { return c == choix_synchro_par_defaut(); }

// Does not reject a value for its form: anything but an object gives the normalised defaults.
ChoixSynchro lire_choix_synchro(const json::Valeur& v) {
  ChoixSynchro c = choix_synchro_par_defaut();
  if (v.est_objet()) lire_champs(v, c);
  ranger_choix_synchro(c);
  return c;
}

// Writes the key as well as the value, so the caller must already have an object open in `e`.
template <class E>
void ecrire_choix_synchro(E& e, std::string_view cle, const ChoixSynchro& c) {
  e.cle(cle);
  e.debut_objet();
  json::membre_texte(e, "style", c.style);
  json::membre_tableau(e, "couleurs", c.couleurs, [](E& e, const Couleur& couleur) { e.couleur(couleur); });
  json::membre_texte(e, "intensite", c.intensite);
  json::membre_booleen(e, "mouvements", c.mouvements);
  json::membre_tableau(e, "sans", c.sans, [](E& e, const std::string& id) { e.texte(id); });
  json::membre_entier(e, "variante", c.variante);
  e.fin_objet();
}

// The template's body is visible only in this source, so each writer type used elsewhere needs its
// own instantiation here.
template void ecrire_choix_synchro(json::Ecrivain&, std::string_view, const ChoixSynchro&);
template void ecrire_choix_synchro(json::EcrivainCompact&, std::string_view, const ChoixSynchro&);

// Every element is a pair starting with a string, so nlohmann::json builds an object from the
// list, not an array. Its keys must stay the ones `lire_champs` looks up.
nlohmann::json ecrire_choix_synchro_valeur(const ChoixSynchro& c) {
  return {{"style", c.style},           {"couleurs", json::liste_en_valeur(c.couleurs, json::couleur_en_valeur)},
          {"intensite", c.intensite},   {"mouvements", c.mouvements},
          {"sans", c.sans},             {"variante", c.variante}};
}

// Replaces an existing "synchro" member. `objet` must be an object or null, since nlohmann::json
// throws on a string key for other kinds.
void convertir_choix_synchro(nlohmann::json& objet, const ChoixSynchro& c) {
  objet["synchro"] = ecrire_choix_synchro_valeur(c);
}

}  // namespace analyse
