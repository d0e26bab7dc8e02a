// Tolerant reading and the two writings of the lamps' gaits.
#include "moteur/allure_json.h"

#include "commun/json/lecture.h"

namespace moteur {

namespace {

// Members that are not numbers are skipped one by one, so a bad speed costs only its own key and
// the rest of the map survives.
std::map<std::string, float> lire_vitesses_allure(const json::Valeur* v) {
  std::map<std::string, float> vitesses;
  if (v == nullptr || v->sorte != json::Valeur::Sorte::Objet) return vitesses;
  for (const auto& m : v->membres) {
    if (m.valeur.est_nombre()) vitesses[m.cle] = json::lire_f32(m.valeur);
  }
  return vitesses;
}

std::map<std::string, std::uint8_t> lire_boutons_allure(const json::Valeur* v) {
  std::map<std::string, std::uint8_t> boutons;
  if (v == nullptr || v->sorte != json::Valeur::Sorte::Objet) return boutons;
  for (const auto& m : v->membres) {
    // A rank is kept only if it fits a byte: 255 passes, while 256 is dropped instead of wrapping
    // to 0 in the cast below.
    if (m.valeur.sorte == json::Valeur::Sorte::Entier && m.valeur.entier <= 255) {
      boutons[m.cle] = static_cast<std::uint8_t>(m.valeur.entier);
    }
  }
  return boutons;
}

// Missing, null or non-numeric input gives an empty optional, which keeps "never set" distinct
// from a size of 0.
std::optional<float> lire_reel_optionnel(const json::Valeur* v) {
  if (v == nullptr || !v->est_nombre()) return std::nullopt;
  return json::lire_f32(*v);
}

// Only a real boolean true counts; a number 1 or the text "true" reads as false.
bool lire_drapeau_tolerant(const json::Valeur* v) {
  return v != nullptr && v->sorte == json::Valeur::Sorte::Booleen && v->booleen;
}

// An absent real is written as null, which lire_reel_optionnel reads back as absent, so the key is
// present in both cases.
void ecrire_reel_ou_nul(json::Ecrivain& e, std::optional<float> r) {
  if (r) {
    e.f32(*r);
  } else {
    e.nul();
  }
}

}  // namespace

Allure lire_allure(const json::Valeur& v) {
  const json::Valeur arbre = json::comme_arbre(v);
  json::LecteurRecord r(arbre, "Allure", {"vitesses", "ampleur", "sensInverse", "boutons"});
  Allure a;
  // From here on nothing is refused: each reader falls back to an empty or default value, so a
  // gait with keys of the wrong type still gives an Allure.
  a.vitesses = lire_vitesses_allure(r.champ("vitesses"));
  a.ampleur = lire_reel_optionnel(r.champ("ampleur"));
  a.sensInverse = lire_drapeau_tolerant(r.champ("sensInverse"));
  a.boutons = lire_boutons_allure(r.champ("boutons"));
  return a;
}

Allures lire_allures(const json::Valeur& v) {
  Allures allures;
  const json::Valeur arbre = json::comme_arbre(v);
  if (arbre.sorte != json::Valeur::Sorte::Objet) return allures;
  for (const auto& m : arbre.membres) {
    try {
      // The right side is evaluated before the map is indexed, so a gait that throws leaves no
      // empty entry under its lamp id.
      allures[m.cle] = lire_allure(m.valeur);
    } catch (const json::Erreur&) {
      // A gait that cannot be read is dropped; the others are kept.
    }
  }
  return allures;
}

// An empty map still writes the key with an empty object. Keys come out in the maps' byte order,
// so equal gaits give the same text.
void ecrire_allures(json::Ecrivain& e, const Allures& allures) {
  e.cle("allures");
  e.debut_objet();
  for (const auto& [lampe, a] : allures) {
    e.cle(lampe);
    e.debut_objet();
    e.cle("vitesses");
    e.debut_objet();
    for (const auto& [moteur, vitesse] : a.vitesses) {
      e.cle(moteur);
      e.f32(vitesse);
    }
    e.fin_objet();
    e.cle("ampleur");
    ecrire_reel_ou_nul(e, a.ampleur);
    e.cle("sensInverse");
    e.booleen(a.sensInverse);
    e.cle("boutons");
    e.debut_objet();
    for (const auto& [bouton, rang] : a.boutons) {
      e.cle(bouton);
      e.entier(rang);
    }
    e.fin_objet();
    e.fin_objet();
  }
  e.fin_objet();
}

// Carries the same four keys as ecrire_allures; a key added to one has to be added to the other
// and to lire_allure.
nlohmann::json allure_en_valeur(const Allure& a) {
  // Starting from object() makes a gait without speeds give {} where a default-built value would
  // give null.
  auto vitesses = nlohmann::json::object();
  for (const auto& [moteur, vitesse] : a.vitesses) vitesses[moteur] = json::f32_en_valeur(vitesse);
  auto boutons = nlohmann::json::object();
  for (const auto& [bouton, rang] : a.boutons) boutons[bouton] = rang;
  return {{"vitesses", vitesses},
          {"ampleur", a.ampleur ? json::f32_en_valeur(*a.ampleur) : nlohmann::json(nullptr)},
          {"sensInverse", a.sensInverse},
          {"boutons", boutons}};
}

nlohmann::json allures_en_valeur(const Allures& allures) {
  auto objet = nlohmann::json::object();
  for (const auto& [lampe, a] : allures) objet[lampe] = allure_en_valeur(a);
  return objet;
}

}  // namespace moteur
