// Tolerant reading and the two writings of the listening choice.
#include "donnees/choix_rythme.h"

#include <algorithm>
#include <cmath>

#include "commun/json/lecture.h"
#include "donnees/reel_lisible.h"

namespace donnees {

namespace {

// Moves the listening choice between JSON and its struct. Reading goes through a strict record
// reader whose json::Erreur `lire_choix_rythme` turns into the default choice, so one bad text or
// list costs the whole choice. The sensitivity has its own path, which falls back to 5 without
// throwing. The two writers must stay in step with the key names read here.
ChoixRythme lire_choix_rythme_strict(const json::Valeur& v) {
  json::LecteurRecord r(v, "ChoixRythme", {"entree", "micro", "sans", "retard", "sensibilite"});
  ChoixRythme c;
  if (const auto* x = r.champ("entree")) c.entree = json::lire_texte(*x);
  if (const auto* x = r.champ("micro")) c.micro = json::lire_texte(*x);
  if (const auto* x = r.champ("sans")) c.sans = json::lire_liste<std::string>(*x, json::lire_texte);
  if (const auto* x = r.champ("retard")) c.retard = json::lire_f32(*x);
  // An absent key arrives as null and gives 5, as does a text value, and the fields read above are
  // kept.
  c.sensibilite = lire_sensibilite(r.champ("sensibilite"));
  return c;
}

}  // namespace

ChoixRythme choix_rythme_par_defaut() { return ChoixRythme{}; }

std::uint8_t sensibilite_bornee(std::optional<double> valeur) {
  // NaN has to leave here: the clamp below would let it through to the integer cast.
  if (!valeur || !std::isfinite(*valeur)) return 5;
  // 12.7 rounds to 13 and gives 10; 0.2 rounds to 0 and gives 1; 2.5 gives 3. Clamping comes
  // before the cast because converting a double outside the target's range is undefined.
  const double bornee = std::clamp(std::round(*valeur), 1.0, 10.0);
  return static_cast<std::uint8_t>(bornee);
}

std::uint8_t lire_sensibilite(const json::Valeur* v) {
  if (v == nullptr || !v->est_nombre()) return sensibilite_bornee(std::nullopt);
  return sensibilite_bornee(json::lire_f64(*v));
}

ChoixRythme lire_choix_rythme(const json::Valeur& v) {
  try {
    return lire_choix_rythme_strict(json::comme_arbre(v));
  } catch (const json::Erreur&) {
    return choix_rythme_par_defaut();
  }
}

void ecrire_choix_rythme(json::Ecrivain& e, const ChoixRythme& c) {
  e.cle("rythme");
  e.debut_objet();
  e.cle("entree");
  e.texte(c.entree);
  e.cle("micro");
  e.texte(c.micro);
  e.cle("sans");
  e.debut_tableau();
  for (const auto& id : c.sans) e.texte(id);
  e.fin_tableau();
  e.cle("retard");
  e.f32(reel_lisible(c.retard));
  e.cle("sensibilite");
  e.entier(c.sensibilite);
  e.fin_objet();
}

nlohmann::json convertir_choix_rythme(const ChoixRythme& c) {
  return {{"entree", c.entree},
          {"micro", c.micro},
          {"sans", c.sans},
          {"retard", json::f32_en_valeur(reel_lisible(c.retard))},
          {"sensibilite", c.sensibilite}};
}

}  // namespace donnees
