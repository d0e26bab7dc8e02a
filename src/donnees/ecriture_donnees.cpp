// The document's two writings and its safe write to the data folder.
#include "donnees/ecriture_donnees.h"

#include "analyse/choix_synchro.h"
#include "commun/json/ecriture.h"
#include "donnees/reel_lisible.h"
#include "lampes/lampe_json.h"
#include "lampes/profil_json.h"
#include "moteur/allure_json.h"
#include "moteur/reglage_json.h"

namespace donnees {

namespace {

void rendre_lisible(moteur::Reglage& r) {
  for (float* reel : {&r.force, &r.vitesse, &r.x, &r.y, &r.ampleur, &r.vitesseMouvement}) *reel = reel_lisible(*reel);
}

void rendre_lisible(moteur::Scene& scene) {
  for (auto& [lampe, reglage] : scene) rendre_lisible(reglage);
}

// The document with every real that the reader demands as a number made finite: a value
// that is not finite would be written null and the file could not be read back. Reading
// never produces such values; this keeps the file readable whatever the document holds.
Donnees reels_lisibles(Donnees d) {
  for (float* reel : {&d.fondu, &d.general, &d.volume, &d.rythme.retard}) *reel = reel_lisible(*reel);
  rendre_lisible(d.scene);
  for (auto* ambiances : {&d.ambiances, &d.corbeille}) {
    for (auto& a : *ambiances) rendre_lisible(a.scene);
  }
  for (auto& [cle, place] : d.plan) {
    place.x = reel_lisible(place.x);
    place.y = reel_lisible(place.y);
  }
  return d;
}

std::string texte_lisible(const Donnees& d) {
  json::Ecrivain e;
  e.debut_objet();
  e.cle("version");
  e.entier(d.version);
  lampes::ecrire_lampes(e, "lampes", d.lampes);
  lampes::ecrire_lampes(e, "lampesRetirees", d.lampesRetirees);
  e.cle("profils");
  lampes::ecrire_fiches(e, d.profils);
  moteur::ecrire_scene(e, d.scene);
  moteur::ecrire_ambiances(e, "ambiances", d.ambiances);
  moteur::ecrire_ambiances(e, "corbeille", d.corbeille);
  e.cle("fondu");
  e.f32(d.fondu);
  e.cle("general");
  e.f32(d.general);
  e.cle("vitesseBoitier");
  e.entier(d.vitesseBoitier);
  e.cle("volume");
  e.f32(d.volume);
  ecrire_couleurs_gardees(e, d.couleurs);
  lampes::ecrire_plan(e, d.plan);
  ecrire_choix_rythme(e, d.rythme);
  if (!d.allures.empty()) moteur::ecrire_allures(e, d.allures);
  if (!analyse::synchro_par_defaut(d.synchro)) analyse::ecrire_choix_synchro(e, "synchro", d.synchro);
  e.fin_objet();
  return e.resultat();
}

nlohmann::json valeur_lisible(const Donnees& d) {
  nlohmann::json v = nlohmann::json::object();
  v["version"] = d.version;
  v["lampes"] = lampes::lampes_en_valeur(d.lampes);
  v["lampesRetirees"] = lampes::lampes_en_valeur(d.lampesRetirees);
  v["profils"] = lampes::fiches_en_valeur(d.profils);
  v["scene"] = moteur::convertir_scene(d.scene);
  v["ambiances"] = moteur::convertir_ambiances(d.ambiances);
  v["corbeille"] = moteur::convertir_ambiances(d.corbeille);
  v["fondu"] = json::f32_en_valeur(d.fondu);
  v["general"] = json::f32_en_valeur(d.general);
  v["vitesseBoitier"] = d.vitesseBoitier;
  v["volume"] = json::f32_en_valeur(d.volume);
  v["couleurs"] = couleurs_gardees_en_valeur(d.couleurs);
  v["plan"] = lampes::plan_en_valeur(d.plan);
  v["rythme"] = convertir_choix_rythme(d.rythme);
  // The value form always holds `allures` and `synchro`, even when the file leaves them out.
  v["allures"] = moteur::allures_en_valeur(d.allures);
  v["synchro"] = analyse::ecrire_choix_synchro_valeur(d.synchro);
  return v;
}

}  // namespace

std::string texte_donnees(const Donnees& d) { return texte_lisible(reels_lisibles(d)); }

nlohmann::json donnees_en_valeur(const Donnees& d) { return valeur_lisible(reels_lisibles(d)); }

commun::EchecFichier ecrire_donnees(const std::filesystem::path& dossier, const Donnees& d) {
  if (auto echec = commun::creer_dossiers(dossier)) return echec;
  return commun::ecrire_sur(dossier / NOM_FICHIER_DONNEES, texte_donnees(d));
}

}  // namespace donnees
