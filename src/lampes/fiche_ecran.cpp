// Preparing a lamp type for the screen and writing it.
#include "lampes/fiche_ecran.h"

#include "commun/json/ecrivain_compact.h"
#include "lampes/profil_json.h"

namespace lampes {

namespace {

void ecrire_rotations(json::EcrivainCompact& e, const std::vector<RotationPossible>& l) {
  e.debut_tableau();
  for (const RotationPossible& r : l) {
    e.debut_objet();
    e.cle("id");
    e.texte(r.id);
    e.cle("nom");
    e.texte(r.nom);
    e.cle("sorte");
    e.texte(r.sorte);
    e.fin_objet();
  }
  e.fin_tableau();
}

void ecrire_textes(json::EcrivainCompact& e, const std::vector<std::string>& l) {
  e.debut_tableau();
  for (const std::string& t : l) e.texte(t);
  e.fin_tableau();
}

void ecrire_capacites(json::EcrivainCompact& e, const Capacites& c) {
  e.debut_objet();
  e.cle("couleur");
  e.texte(c.couleur);
  e.cle("roue");
  ecrire_crans(e, c.roue);
  e.cle("motifs");
  ecrire_textes(e, c.motifs);
  e.cle("zones");
  e.entier(c.zones);
  e.cle("pointe");
  e.booleen(c.pointe);
  e.cle("bras");
  e.entier(c.bras);
  e.cle("rotations");
  ecrire_rotations(e, c.rotations);
  e.cle("sens");
  e.booleen(c.sens);
  e.cle("moteurs");
  ecrire_rotations(e, c.moteurs);
  e.cle("allures");
  e.debut_tableau();
  for (const AllureCapacite& a : c.allures) {
    e.debut_objet();
    e.cle("bouton");
    e.texte(a.bouton);
    e.cle("noms");
    ecrire_textes(e, a.noms);
    e.cle("defaut");
    e.entier(a.defaut);
    e.cle("aide");
    e.texte(a.aide);
    e.fin_objet();
  }
  e.fin_tableau();
  e.fin_objet();
}

nlohmann::json rotations_en_valeur(const std::vector<RotationPossible>& l) {
  nlohmann::json v = nlohmann::json::array();
  for (const RotationPossible& r : l) v.push_back({{"id", r.id}, {"nom", r.nom}, {"sorte", r.sorte}});
  return v;
}

nlohmann::json capacites_en_valeur(const Capacites& c) {
  nlohmann::json allures = nlohmann::json::array();
  for (const AllureCapacite& a : c.allures)
    allures.push_back({{"bouton", a.bouton}, {"noms", a.noms}, {"defaut", a.defaut}, {"aide", a.aide}});
  return {{"couleur", c.couleur},
          {"roue", roue_en_valeur(c.roue)},
          {"motifs", c.motifs},
          {"zones", c.zones},
          {"pointe", c.pointe},
          {"bras", c.bras},
          {"rotations", rotations_en_valeur(c.rotations)},
          {"sens", c.sens},
          {"moteurs", rotations_en_valeur(c.moteurs)},
          {"allures", std::move(allures)}};
}

}  // namespace

FicheEcran preparer_fiche(const FicheAnalysee& f, bool integree) {
  FicheEcran e;
  e.profil = copier_fiche(f.profil);
  for (const Canal& c : f.profil.canaux) e.bloques.push_back(est_role_bloque(c.role));
  e.capacites = lister_moteurs(f);
  e.integree = integree;
  return e;
}

void ecrire_fiche_ecran(const FicheEcran& f, std::string& sortie) {
  json::EcrivainCompact e;
  e.debut_objet();
  ecrire_membres_fiche(e, f.profil);
  e.cle("integree");
  e.booleen(f.integree);
  e.cle("bloques");
  e.debut_tableau();
  for (bool b : f.bloques) e.booleen(b);
  e.fin_tableau();
  e.cle("capacites");
  ecrire_capacites(e, f.capacites);
  e.fin_objet();
  sortie += e.resultat();
}

nlohmann::json fiche_ecran_en_valeur(const FicheEcran& f) {
  nlohmann::json v = fiche_en_valeur(f.profil);
  v["integree"] = f.integree;
  v["bloques"] = f.bloques;
  v["capacites"] = capacites_en_valeur(f.capacites);
  return v;
}

}  // namespace lampes
