// The document reader: the record in object or array form, each key by its own reader.
#include "donnees/lecture_donnees.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "commun/json/lecture.h"
#include "lampes/lampe_json.h"
#include "lampes/profil_json.h"
#include "moteur/allure_json.h"
#include "moteur/reglage_json.h"

namespace donnees {

namespace {

using LireCle = void (*)(Donnees&, const json::Valeur&);

struct CleDocument {
  std::string_view cle;
  LireCle lire;
};

// Declaration order; the array form gives the values in this order.
const CleDocument CLES_DOCUMENT[] = {
    {"version", [](Donnees& d, const json::Valeur& v) { d.version = json::lire_u32(v); }},
    {"lampes", [](Donnees& d, const json::Valeur& v) { d.lampes = lampes::lire_lampes(v); }},
    {"lampesRetirees", [](Donnees& d, const json::Valeur& v) { d.lampesRetirees = lampes::lire_lampes(v); }},
    {"profils", [](Donnees& d, const json::Valeur& v) { d.profils = lampes::lire_fiches(v); }},
    {"scene", [](Donnees& d, const json::Valeur& v) { d.scene = moteur::lire_scene(v); }},
    {"ambiances", [](Donnees& d, const json::Valeur& v) { d.ambiances = moteur::lire_ambiances(v); }},
    {"corbeille", [](Donnees& d, const json::Valeur& v) { d.corbeille = moteur::lire_ambiances(v); }},
    {"fondu", [](Donnees& d, const json::Valeur& v) { d.fondu = json::lire_f32(v); }},
    {"general", [](Donnees& d, const json::Valeur& v) { d.general = json::lire_f32(v); }},
    {"vitesseBoitier", [](Donnees& d, const json::Valeur& v) { d.vitesseBoitier = json::lire_u32(v); }},
    {"volume", [](Donnees& d, const json::Valeur& v) { d.volume = json::lire_f32(v); }},
    {"couleurs", [](Donnees& d, const json::Valeur& v) { d.couleurs = lire_couleurs_gardees(v); }},
    {"plan", [](Donnees& d, const json::Valeur& v) { d.plan = lampes::lire_plan(v); }},
    {"rythme", [](Donnees& d, const json::Valeur& v) { d.rythme = lire_choix_rythme(v); }},
    {"allures", [](Donnees& d, const json::Valeur& v) { d.allures = moteur::lire_allures(v); }},
    {"synchro", [](Donnees& d, const json::Valeur& v) { d.synchro = analyse::lire_choix_synchro(v); }},
};

}  // namespace

Donnees lire_donnees_valeur(const json::Valeur& v) {
  const json::LecteurRecord record(
      v, "Donnees",
      {"version", "lampes", "lampesRetirees", "profils", "scene", "ambiances", "corbeille", "fondu", "general",
       "vitesseBoitier", "volume", "couleurs", "plan", "rythme", "allures", "synchro"});
  // The values are read in the order of the text, so that of two faults the first one written
  // is the one reported; the record reader's pointers lie in the text's own order.
  std::vector<std::pair<const json::Valeur*, LireCle>> presents;
  for (const auto& c : CLES_DOCUMENT) {
    if (const json::Valeur* valeur = record.champ(c.cle)) presents.emplace_back(valeur, c.lire);
  }
  std::sort(presents.begin(), presents.end(),
            [](const auto& a, const auto& b) { return std::less<const json::Valeur*>()(a.first, b.first); });
  Donnees d = donnees_par_defaut();
  for (const auto& [valeur, lire] : presents) lire(d, *valeur);
  return d;
}

Donnees lire_donnees(std::string_view octets) { return lire_donnees_valeur(json::analyser(octets)); }

}  // namespace donnees
