// Writing scene settings, scenes and ambiances: file, compact and value forms.
#include <cmath>

#include "commun/json/ecrivain_compact.h"
#include "commun/json/ecriture.h"
#include "commun/json/en_valeur.h"
#include "commun/json/membres.h"
#include "moteur/reglage_json.h"

namespace moteur {

namespace {

// `passage` is written unless it is 0 (a negative zero counts as 0).
bool passage_ecrit(const Reglage& r) { return r.passage != 0.0f; }

}  // namespace

// The first thirteen members are always written, in this order. The last four appear only when
// they differ from the default, so a reader must take a missing one as its default.
// convertir_reglage follows the same rule and has to change together with this function.
template <class E>
void ecrire_reglage(E& e, const Reglage& r) {
  e.debut_objet();
  json::membre_booleen(e, "allumee", r.allumee);
  e.cle("couleur");
  e.couleur(r.couleur);
  json::membre_f32(e, "force", r.force);
  json::membre_texte(e, "effet", nom_effet(r.effet));
  json::membre_f32(e, "vitesse", r.vitesse);
  json::membre_texte(e, "mouvement", nom_mouvement(r.mouvement));
  json::membre_f32(e, "x", r.x);
  json::membre_f32(e, "y", r.y);
  json::membre_f32(e, "ampleur", r.ampleur);
  json::membre_f32(e, "vitesseMouvement", r.vitesseMouvement);
  json::membre_entier(e, "motif", r.motif);
  json::membre_texte(e, "bras", nom_bras(r.bras));
  json::membre_texte(e, "dessin", nom_dessin(r.dessin));
  if (r.sensInverse) json::membre_booleen(e, "sensInverse", true);
  // Presence decides here, not the value: a stored speed of 0 is still written, since absent means
  // the movement's speed.
  if (r.vitesseBras) json::membre_f32(e, "vitesseBras", *r.vitesseBras);
  if (passage_ecrit(r)) json::membre_f32(e, "passage", r.passage);
  if (r.passageSansNoir) json::membre_booleen(e, "passageSansNoir", true);
  e.fin_objet();
}

// Writes the bare object with no key before it, which lets ecrire_scene_compacte use it as a whole
// document. The map's order makes equal scenes give the same sequence of lamps.
template <class E>
void ecrire_objet_scene(E& e, const Scene& s) {
  e.debut_objet();
  for (const auto& [id, r] : s) {
    e.cle(id);
    ecrire_reglage(e, r);
  }
  e.fin_objet();
}

// Adds the key, so the caller must already have an object open, as ecrire_ambiance does.
template <class E>
void ecrire_scene(E& e, const Scene& s) {
  e.cle("scene");
  ecrire_objet_scene(e, s);
}

template <class E>
void ecrire_ambiance(E& e, const Ambiance& a) {
  e.debut_objet();
  json::membre_texte(e, "id", a.id);
  json::membre_texte(e, "nom", a.nom);
  ecrire_scene(e, a.scene);
  e.fin_objet();
}

template <class E>
void ecrire_ambiances(E& e, std::string_view cle, const std::vector<Ambiance>& ambiances) {
  json::membre_tableau(e, cle, ambiances, ecrire_ambiance<E>);
}

// The template bodies live in this source file, so callers elsewhere can link only against the
// writer types instantiated here. Another writer type needs its own three lines.
template void ecrire_reglage(json::Ecrivain&, const Reglage&);
template void ecrire_reglage(json::EcrivainCompact&, const Reglage&);
template void ecrire_scene(json::Ecrivain&, const Scene&);
template void ecrire_scene(json::EcrivainCompact&, const Scene&);
template void ecrire_ambiances(json::Ecrivain&, std::string_view, const std::vector<Ambiance>&);
template void ecrire_ambiances(json::EcrivainCompact&, std::string_view, const std::vector<Ambiance>&);

std::string ecrire_reglage_compact(const Reglage& r) {
  json::EcrivainCompact e;
  ecrire_reglage(e, r);
  return e.resultat();
}

std::string ecrire_scene_compacte(const Scene& s) {
  json::EcrivainCompact e;
  ecrire_objet_scene(e, s);
  return e.resultat();
}

// Value form of the same record. nlohmann::json sorts its keys by default, so the members come out
// in alphabetical order, not in the order used by ecrire_reglage: ampleur comes before couleur
// here.
nlohmann::json convertir_reglage(const Reglage& r) {
  nlohmann::json o = {{"allumee", r.allumee},
                      {"couleur", json::couleur_en_valeur(r.couleur)},
                      {"force", json::f32_en_valeur(r.force)},
                      {"effet", std::string(nom_effet(r.effet))},
                      {"vitesse", json::f32_en_valeur(r.vitesse)},
                      {"mouvement", std::string(nom_mouvement(r.mouvement))},
                      {"x", json::f32_en_valeur(r.x)},
                      {"y", json::f32_en_valeur(r.y)},
                      {"ampleur", json::f32_en_valeur(r.ampleur)},
                      {"vitesseMouvement", json::f32_en_valeur(r.vitesseMouvement)},
                      {"motif", r.motif},
                      {"bras", std::string(nom_bras(r.bras))},
                      {"dessin", std::string(nom_dessin(r.dessin))}};
  if (r.sensInverse) o["sensInverse"] = true;
  if (r.vitesseBras) o["vitesseBras"] = json::f32_en_valeur(*r.vitesseBras);
  if (passage_ecrit(r)) o["passage"] = json::f32_en_valeur(r.passage);
  if (r.passageSansNoir) o["passageSansNoir"] = true;
  return o;
}

nlohmann::json convertir_scene(const Scene& s) {
  // Starting from an explicit object makes an empty scene give {} where a default value would be
  // null.
  nlohmann::json o = nlohmann::json::object();
  for (const auto& [id, r] : s) o[id] = convertir_reglage(r);
  return o;
}

nlohmann::json convertir_ambiances(const std::vector<Ambiance>& ambiances) {
  return json::liste_en_valeur(ambiances, [](const Ambiance& a) {
    // A braced list of pairs that each start with a string becomes an object, not an array.
    return nlohmann::json{{"id", a.id}, {"nom", a.nom}, {"scene", convertir_scene(a.scene)}};
  });
}

}  // namespace moteur
