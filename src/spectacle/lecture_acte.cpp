// Reading an act file: one JSON object, keys matched exactly, unknown keys skipped whatever
// their value (a number beyond the 64-bit range included), a key given twice or a value of the
// wrong type (null included) refused; and an act's header alone.
#include "commun/fichiers.h"
#include "commun/json/lecture.h"
#include "commun/texte.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/lecture_spectacle.h"

namespace spectacle {

namespace {

// The act and each of its songs and cue marks are JSON objects (never the array form).
void exiger_objet(const json::Valeur& v, std::string_view record) {
  if (!v.est_objet()) throw json::erreur_type(v, "struct " + std::string(record));
}

Chanson lire_chanson(const json::Valeur& v) {
  exiger_objet(v, "Chanson");
  const json::LecteurRecord r(v, "Chanson", {"debut", "nom"});
  const json::Valeur* debut = r.champ("debut");
  const json::Valeur* nom = r.champ("nom");
  if (debut == nullptr) throw json::erreur_sur(v, "missing field `debut`");
  if (nom == nullptr) throw json::erreur_sur(v, "missing field `nom`");
  return {json::lire_f64(*debut), json::lire_texte(*nom)};
}

Repere lire_repere(const json::Valeur& v) {
  exiger_objet(v, "Repere");
  return lire_repere_recu(v);
}

}  // namespace

Acte lire_acte(std::string_view texte) {
  if (!commun::utf8_valide(texte) || texte.starts_with("\xEF\xBB\xBF"))
    throw json::Erreur("the act file is not UTF-8 text");
  const json::Valeur v = json::analyser_en_differant_la_plage(texte);
  exiger_objet(v, "Acte");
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

std::optional<Entete> lire_entete_acte(const std::filesystem::path& dossier, std::string_view id) {
  if (!est_un_identifiant(id)) return std::nullopt;
  const commun::FichierLu lu = commun::lire_fichier(chemin_acte(dossier, id));
  if (lu.etat != commun::FichierLu::Etat::Lu || !commun::utf8_valide(lu.octets)) return std::nullopt;
  try {
    const json::Valeur v = json::analyser_en_differant_la_plage(lu.octets);
    if (!v.est_objet()) return std::nullopt;
    const json::LecteurRecord r(v, "Entete", {"id", "nom", "musique", "duree"});
    Entete e;
    e.id = r.lire_ou("id", std::string(), json::lire_texte);
    e.nom = r.lire_ou("nom", std::string(), json::lire_texte);
    e.musique = r.lire_ou("musique", std::string(), json::lire_texte);
    e.duree = r.lire_ou("duree", 0.0, json::lire_f64);
    if (e.id != id) return std::nullopt;
    return e;
  } catch (const json::Erreur&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace spectacle
