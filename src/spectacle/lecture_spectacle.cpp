// Reading cue marks, lanes and blocks.
#include "spectacle/lecture_spectacle.h"

#include "commun/json/lecture.h"
#include "moteur/reglage_json.h"

namespace spectacle {

namespace {

// Turns parsed JSON values into cue marks, lanes and blocks. Each record is opened with its list
// of keys, then each field is filled from its key or from the default given beside it. Lists are
// read by handing an element reader to lire_liste, which is how a lane reads its blocks. A refusal
// is thrown, so a caller gets a whole record or none.
std::vector<std::string> lire_textes(const json::Valeur& v) {
  return json::lire_liste<std::string>(v, json::lire_texte);
}

// Without avec_blocs the "blocs" key stays in the list of known keys, but its value is not read
// and voie.blocs stays empty for the caller to fill.
Voie lire_voie(const json::Valeur& v, bool avec_blocs) {
  const json::LecteurRecord r(v, "Voie", {"id", "nom", "lampes", "muette", "blocs"});
  Voie voie;
  voie.id = r.lire_ou("id", std::string(), json::lire_texte);
  voie.nom = r.lire_ou("nom", std::string(), json::lire_texte);
  voie.lampes = r.lire_ou("lampes", std::vector<std::string>(), lire_textes);
  voie.muette = r.lire_ou("muette", false, json::lire_booleen);
  if (avec_blocs)
    voie.blocs = r.lire_ou("blocs", std::vector<Bloc>(),
                           [](const json::Valeur& b) { return json::lire_liste<Bloc>(b, lire_bloc_recu); });
  return voie;
}

}  // namespace

Repere lire_repere_recu(const json::Valeur& v) {
  // The order of the keys matters: in the array form the first value goes to t, the second to nom,
  // and so on.
  const json::LecteurRecord r(v, "Repere", {"t", "nom", "scene", "fondu"});
  Repere m;
  m.t = r.lire_ou("t", 0.0, json::lire_f64);
  m.nom = r.lire_ou("nom", std::string(), json::lire_texte);
  m.scene = r.lire_ou("scene", moteur::Scene(), moteur::lire_scene);
  m.fondu = r.lire_ou("fondu", 0.0, json::lire_f64);
  return m;
}

Bloc lire_bloc_recu(const json::Valeur& v) {
  const json::LecteurRecord r(v, "Bloc", {"id", "debut", "duree", "nom", "reglage", "arrivee", "depart", "boutons"});
  Bloc b;
  b.id = r.lire_ou("id", std::string(), json::lire_texte);
  b.debut = r.lire_ou("debut", 0.0, json::lire_f64);
  b.duree = r.lire_ou("duree", 0.0, json::lire_f64);
  b.nom = r.lire_ou("nom", std::string(), json::lire_texte);
  b.reglage = r.lire_ou("reglage", moteur::Reglage(), moteur::lire_reglage);
  b.arrivee = r.lire_ou("arrivee", 0.0, json::lire_f64);
  b.depart = r.lire_ou("depart", 0.0, json::lire_f64);
  b.boutons = r.lire_ou("boutons", std::vector<std::string>(), lire_textes);
  return b;
}

Voie lire_voie_recue(const json::Valeur& v) { return lire_voie(v, true); }

Voie lire_voie_sans_blocs(const json::Valeur& v) { return lire_voie(v, false); }

}  // namespace spectacle
