// Reading and writing lamps and the plan.
#include "lampes/lampe_json.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "commun/json/ecrivain_compact.h"
#include "commun/json/ecriture.h"
#include "commun/json/en_valeur.h"
#include "commun/json/lecture.h"
#include "commun/json/membres.h"

namespace lampes {

namespace {

// Turns JSON values into lamps and plan places, and writes them back either through a text writer
// or as a value tree. Reading goes through a record reader that names the known keys, then one
// typed reader per field. Both writing paths apply the same rules for `modele` and for the copy
// count, so a change in one must be made in the other. Place keys pass through unchanged; pruning
// them is a separate step outside these functions.
const json::Valeur& requis(const json::LecteurRecord& r, const json::Valeur& v, std::string_view cle) {
  const json::Valeur* champ = r.champ(cle);
  if (!champ) throw json::erreur_sur(v, "missing field `" + std::string(cle) + "`");
  return *champ;
}

// Null counts as absent.
std::optional<std::string> texte_facultatif(const json::LecteurRecord& r, std::string_view cle) {
  const json::Valeur* v = r.champ(cle);
  if (!v || v->est_nul()) return std::nullopt;
  return json::lire_texte(*v);
}

// Caps the count at 16 on output, since a record filled in by other code than lire_exemplaires may
// hold up to 255.
std::uint8_t exemplaires_ecrits(const LampeLue& l) { return std::min(l.exemplaires, MAX_EXEMPLAIRES); }

}  // namespace

std::uint8_t lire_exemplaires(const json::Valeur& v) {
  if (!v.est_nombre()) return 1;
  // Rounding comes before the range test: 2.9 gives 2, 0.5 becomes 0 and then 1, and 40 gives 16.
  // The cast is reached just for values from 1 to 16, as converting an out-of-range double would
  // be undefined.
  const double n = std::floor(v.nombre());
  if (!std::isfinite(n) || n < 1) return 1;
  return n > MAX_EXEMPLAIRES ? MAX_EXEMPLAIRES : static_cast<std::uint8_t>(n);
}

LampeLue lire_lampe(const json::Valeur& v) {
  const json::LecteurRecord r(v, "LampeLue", {"id", "nom", "profil", "modele", "adresse", "exemplaires"});
  LampeLue l;
  l.id = json::lire_texte(requis(r, v, "id"));
  l.nom = json::lire_texte(requis(r, v, "nom"));
  // `modele` is read even when `profil` is there, so both values go through the text reader.
  const auto profil = texte_facultatif(r, "profil");
  const auto modele = texte_facultatif(r, "modele");
  l.adresse = json::lire_u16(requis(r, v, "adresse"));
  l.exemplaires = r.lire_ou("exemplaires", std::uint8_t{1}, lire_exemplaires);
  // `profil` wins whenever it is present and not null, even if empty; otherwise `modele` serves,
  // and with neither the type id is empty.
  l.profil = profil ? *profil : modele.value_or("");
  return l;
}

std::vector<LampeLue> lire_lampes(const json::Valeur& v) { return json::lire_liste<LampeLue>(v, lire_lampe); }

Position lire_position(const json::Valeur& v) {
  const json::LecteurRecord r(v, "Position", {"x", "y"});
  return Position{r.lire_ou("x", 0.0f, json::lire_f32), r.lire_ou("y", 0.0f, json::lire_f32)};
}

Plan lire_plan(const json::Valeur& v) { return json::lire_map<Position>(v, lire_position); }

template <class E>
void ecrire_lampe(E& e, const LampeLue& l) {
  e.debut_objet();
  json::membre_texte(e, "id", l.id);
  json::membre_texte(e, "nom", l.nom);
  json::membre_texte(e, "profil", l.profil);
  // Repeats the type id under the older key, so that a reader knowing just `modele` still finds
  // it.
  if (est_ancien_modele(l.profil)) json::membre_texte(e, "modele", l.profil);
  json::membre_entier(e, "adresse", l.adresse);
  // A single lamp leaves the key out; lire_lampe falls back to 1.
  if (l.exemplaires > 1) json::membre_entier(e, "exemplaires", exemplaires_ecrits(l));
  e.fin_objet();
}

template <class E>
void ecrire_lampes(E& e, std::string_view cle, const std::vector<LampeLue>& lampes) {
  json::membre_tableau(e, cle, lampes, ecrire_lampe<E>);
}

template <class E>
void ecrire_plan(E& e, const Plan& plan) {
  e.cle("plan");
  e.debut_objet();
  for (const auto& [cle, p] : plan) {
    e.cle(cle);
    e.debut_objet();
    json::membre_f32(e, "x", p.x);
    json::membre_f32(e, "y", p.y);
    e.fin_objet();
  }
  e.fin_objet();
}

// The template bodies are in this source file, so other sources can link just the writer types
// instantiated here; a further writer type needs its own lines.
template void ecrire_lampe(json::Ecrivain&, const LampeLue&);
template void ecrire_lampe(json::EcrivainCompact&, const LampeLue&);
template void ecrire_lampes(json::Ecrivain&, std::string_view, const std::vector<LampeLue>&);
template void ecrire_lampes(json::EcrivainCompact&, std::string_view, const std::vector<LampeLue>&);
template void ecrire_plan(json::Ecrivain&, const Plan&);
template void ecrire_plan(json::EcrivainCompact&, const Plan&);

nlohmann::json lampe_en_valeur(const LampeLue& l) {
  nlohmann::json o = {{"id", l.id}, {"nom", l.nom}, {"profil", l.profil}, {"adresse", l.adresse}};
  if (est_ancien_modele(l.profil)) o["modele"] = l.profil;
  if (l.exemplaires > 1) o["exemplaires"] = exemplaires_ecrits(l);
  return o;
}

nlohmann::json lampes_en_valeur(const std::vector<LampeLue>& lampes) {
  return json::liste_en_valeur(lampes, lampe_en_valeur);
}

nlohmann::json plan_en_valeur(const Plan& plan) {
  // Starting from an explicit object makes an empty plan `{}` rather than null.
  nlohmann::json o = nlohmann::json::object();
  for (const auto& [cle, p] : plan) o[cle] = {{"x", json::f32_en_valeur(p.x)}, {"y", json::f32_en_valeur(p.y)}};
  return o;
}

}  // namespace lampes
