// Writing scene settings, scenes and ambiances: file, compact and value forms.
#include <cmath>

#include "commun/json/ecrivain_compact.h"
#include "commun/json/ecriture.h"
#include "moteur/reglage_json.h"

namespace moteur {

namespace {

// `passage` is written unless it is 0 (a negative zero counts as 0).
bool passage_ecrit(const Reglage& r) { return r.passage != 0.0f; }

nlohmann::json couleur_en_valeur(const Couleur& c) { return nlohmann::json::array({c[0], c[1], c[2], c[3]}); }

}  // namespace

template <class E>
void ecrire_reglage(E& e, const Reglage& r) {
  e.debut_objet();
  e.cle("allumee");
  e.booleen(r.allumee);
  e.cle("couleur");
  e.couleur(r.couleur);
  e.cle("force");
  e.f32(r.force);
  e.cle("effet");
  e.texte(nom_effet(r.effet));
  e.cle("vitesse");
  e.f32(r.vitesse);
  e.cle("mouvement");
  e.texte(nom_mouvement(r.mouvement));
  e.cle("x");
  e.f32(r.x);
  e.cle("y");
  e.f32(r.y);
  e.cle("ampleur");
  e.f32(r.ampleur);
  e.cle("vitesseMouvement");
  e.f32(r.vitesseMouvement);
  e.cle("motif");
  e.entier(r.motif);
  e.cle("bras");
  e.texte(nom_bras(r.bras));
  e.cle("dessin");
  e.texte(nom_dessin(r.dessin));
  if (r.sensInverse) {
    e.cle("sensInverse");
    e.booleen(true);
  }
  if (r.vitesseBras) {
    e.cle("vitesseBras");
    e.f32(*r.vitesseBras);
  }
  if (passage_ecrit(r)) {
    e.cle("passage");
    e.f32(r.passage);
  }
  if (r.passageSansNoir) {
    e.cle("passageSansNoir");
    e.booleen(true);
  }
  e.fin_objet();
}

template <class E>
void ecrire_objet_scene(E& e, const Scene& s) {
  e.debut_objet();
  for (const auto& [id, r] : s) {
    e.cle(id);
    ecrire_reglage(e, r);
  }
  e.fin_objet();
}

template <class E>
void ecrire_scene(E& e, const Scene& s) {
  e.cle("scene");
  ecrire_objet_scene(e, s);
}

template <class E>
void ecrire_ambiances(E& e, std::string_view cle, const std::vector<Ambiance>& ambiances) {
  e.cle(cle);
  e.debut_tableau();
  for (const Ambiance& a : ambiances) {
    e.debut_objet();
    e.cle("id");
    e.texte(a.id);
    e.cle("nom");
    e.texte(a.nom);
    ecrire_scene(e, a.scene);
    e.fin_objet();
  }
  e.fin_tableau();
}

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

nlohmann::json convertir_reglage(const Reglage& r) {
  nlohmann::json o = {{"allumee", r.allumee},
                      {"couleur", couleur_en_valeur(r.couleur)},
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
  nlohmann::json o = nlohmann::json::object();
  for (const auto& [id, r] : s) o[id] = convertir_reglage(r);
  return o;
}

nlohmann::json convertir_ambiances(const std::vector<Ambiance>& ambiances) {
  nlohmann::json l = nlohmann::json::array();
  for (const Ambiance& a : ambiances) l.push_back({{"id", a.id}, {"nom", a.nom}, {"scene", convertir_scene(a.scene)}});
  return l;
}

}  // namespace moteur
