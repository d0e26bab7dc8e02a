// Reading scene settings, scenes and ambiances from JSON.
#include "commun/json/enumeration.h"
#include "commun/json/lecture.h"
#include "moteur/reglage_json.h"

namespace moteur {

namespace {

// The returned reader holds `noms` by reference and `nom` as a view, so neither may die before the
// reader is called. Its result is cast straight to E: the number given for a name must equal that
// enumerator's value, so the name lists and the enums have to change together.
template <class E>
auto lecteur_enum(std::string_view nom, const std::vector<std::string_view>& noms) {
  return [nom, &noms](const json::Valeur& v) { return static_cast<E>(json::lire_enumeration(v, nom, noms)); };
}

}  // namespace

// The type is tested before `booleen` is read, so the number 1 or the text "true" gives false.
bool lire_booleen_tolerant(const json::Valeur& v) { return v.est_booleen() && v.booleen; }

float lire_reel_tolerant(const json::Valeur& v) { return v.est_nombre() ? json::lire_f32(v) : 0.0f; }

// Absent stays distinct from 0: a stored 0 comes back as a value, while a text such as "2" comes
// back as nothing.
std::optional<float> lire_reel_facultatif_tolerant(const json::Valeur& v) {
  if (!v.est_nombre()) return std::nullopt;
  return json::lire_f32(v);
}

Reglage lire_reglage(const json::Valeur& v) {
  const json::LecteurRecord r(v, "Reglage",
                              {"allumee", "couleur", "force", "effet", "vitesse", "mouvement", "x", "y", "ampleur",
                               "vitesseMouvement", "motif", "bras", "dessin", "sensInverse", "vitesseBras", "passage",
                               "passageSansNoir"});
  // The fallbacks come from a default-built Reglage, so a default changed in the type also changes
  // what is passed here.
  const Reglage d;
  Reglage g;
  g.allumee = r.lire_ou("allumee", d.allumee, json::lire_booleen);
  g.couleur = r.lire_ou("couleur", d.couleur, json::lire_couleur);
  g.force = r.lire_ou("force", d.force, json::lire_f32);
  g.effet = r.lire_ou("effet", d.effet, lecteur_enum<Effet>("Effet", noms_effets()));
  g.vitesse = r.lire_ou("vitesse", d.vitesse, json::lire_f32);
  g.mouvement = r.lire_ou("mouvement", d.mouvement, lecteur_enum<Mouvement>("Mouvement", noms_mouvements()));
  g.x = r.lire_ou("x", d.x, json::lire_f32);
  g.y = r.lire_ou("y", d.y, json::lire_f32);
  g.ampleur = r.lire_ou("ampleur", d.ampleur, json::lire_f32);
  g.vitesseMouvement = r.lire_ou("vitesseMouvement", d.vitesseMouvement, json::lire_f32);
  g.motif = r.lire_ou("motif", d.motif, json::lire_u8);
  g.bras = r.lire_ou("bras", d.bras, lecteur_enum<Bras>("Bras", noms_bras()));
  g.dessin = r.lire_ou("dessin", d.dessin, lecteur_enum<Dessin>("Dessin", noms_dessins()));
  // From here on the readers are lenient. A value of the wrong type gives the reader's own false,
  // absent or 0, not the default in `d`: a `passage` of "2" reads as 0.
  g.sensInverse = r.lire_ou("sensInverse", d.sensInverse, lire_booleen_tolerant);
  g.vitesseBras = r.lire_ou("vitesseBras", d.vitesseBras, lire_reel_facultatif_tolerant);
  g.passage = r.lire_ou("passage", d.passage, lire_reel_tolerant);
  g.passageSansNoir = r.lire_ou("passageSansNoir", d.passageSansNoir, lire_booleen_tolerant);
  return g;
}

Scene lire_scene(const json::Valeur& v) { return json::lire_map<Reglage>(v, lire_reglage); }

Ambiance lire_ambiance(const json::Valeur& v) {
  const json::LecteurRecord r(v, "Ambiance", {"id", "nom", "scene"});
  // The braces fill Ambiance by position and are evaluated left to right, so `id` is read, and can
  // fail, before `nom` and `scene`.
  return Ambiance{r.lire_ou("id", std::string(), json::lire_texte), r.lire_ou("nom", std::string(), json::lire_texte),
                  r.lire_ou("scene", Scene{}, lire_scene)};
}

std::vector<Ambiance> lire_ambiances(const json::Valeur& v) { return json::lire_liste<Ambiance>(v, lire_ambiance); }

}  // namespace moteur
