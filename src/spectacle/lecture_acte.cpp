// Reading an act file: one JSON object, keys matched exactly, unknown keys skipped, a key
// given twice or a value of the wrong type (null included) refused.
#include "commun/json/lecture.h"
#include "commun/texte.h"
#include "moteur/reglage_json.h"
#include "spectacle/dossier_actes.h"

namespace spectacle {

namespace {

Chanson lire_chanson(const json::Valeur& v) {
  const json::LecteurRecord r(v, "Chanson", {"debut", "nom"});
  const json::Valeur* debut = r.champ("debut");
  const json::Valeur* nom = r.champ("nom");
  if (debut == nullptr) throw json::erreur_sur(v, "missing field `debut`");
  if (nom == nullptr) throw json::erreur_sur(v, "missing field `nom`");
  return {json::lire_f64(*debut), json::lire_texte(*nom)};
}

Repere lire_repere(const json::Valeur& v) {
  const json::LecteurRecord r(v, "Repere", {"t", "nom", "scene", "fondu"});
  Repere m;
  m.t = r.lire_ou("t", 0.0, json::lire_f64);
  m.nom = r.lire_ou("nom", std::string(), json::lire_texte);
  m.scene = r.lire_ou("scene", moteur::Scene(), moteur::lire_scene);
  m.fondu = r.lire_ou("fondu", 0.0, json::lire_f64);
  return m;
}

}  // namespace

Acte lire_acte(std::string_view texte) {
  if (!commun::utf8_valide(texte) || texte.starts_with("\xEF\xBB\xBF"))
    throw json::Erreur("the act file is not UTF-8 text");
  const json::Valeur v = json::analyser(texte);
  if (!v.est_objet()) throw json::erreur_type(v, "struct Acte");
  const json::LecteurRecord r(v, "Acte", {"id", "nom", "musique", "chansons", "fin", "duree", "reperes"});
  Acte a;
  a.id = r.lire_ou("id", std::string(), json::lire_texte);
  a.nom = r.lire_ou("nom", std::string(), json::lire_texte);
  a.musique = r.lire_ou("musique", std::string(), json::lire_texte);
  a.chansons = r.lire_ou("chansons", std::vector<Chanson>(),
                         [](const json::Valeur& c) { return json::lire_liste<Chanson>(c, lire_chanson); });
  a.fin = r.lire_ou("fin", 0.0, json::lire_f64);
  a.duree = r.lire_ou("duree", 0.0, json::lire_f64);
  a.reperes = r.lire_ou("reperes", std::vector<Repere>(),
                        [](const json::Valeur& c) { return json::lire_liste<Repere>(c, lire_repere); });
  a.aLaMain = false;
  return a;
}

}  // namespace spectacle
