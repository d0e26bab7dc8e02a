// Preparing a lamp type for the screen and writing it.
#include "lampes/fiche_ecran.h"

#include "commun/json/ecrivain_compact.h"
#include "commun/json/en_valeur.h"
#include "commun/json/membres.h"
#include "lampes/profil_json.h"

namespace lampes {

namespace {

using Compact = json::EcrivainCompact;

// Serves both `rotations` and `moteurs`. rotation_en_valeur must carry the same keys.
void ecrire_rotation(Compact& e, const RotationPossible& r) {
  e.debut_objet();
  json::membre_texte(e, "id", r.id);
  json::membre_texte(e, "nom", r.nom);
  json::membre_texte(e, "sorte", r.sorte);
  e.fin_objet();
}

void ecrire_texte(Compact& e, const std::string& t) { e.texte(t); }

void ecrire_allure(Compact& e, const AllureCapacite& a) {
  e.debut_objet();
  json::membre_texte(e, "bouton", a.bouton);
  json::membre_tableau(e, "noms", a.noms, ecrire_texte);
  json::membre_entier(e, "defaut", a.defaut);
  json::membre_texte(e, "aide", a.aide);
  e.fin_objet();
}

// Keys are written in the order of these calls, so moving a line changes the text. A new
// capability has to be added here and in capacites_en_valeur, or the two forms will differ.
void ecrire_capacites(Compact& e, const Capacites& c) {
  e.debut_objet();
  json::membre_texte(e, "couleur", c.couleur);
  // The key must be written just before its value, since ecrire_crans takes no key.
  e.cle("roue");
  ecrire_crans(e, c.roue);
  json::membre_tableau(e, "motifs", c.motifs, ecrire_texte);
  json::membre_entier(e, "zones", c.zones);
  json::membre_booleen(e, "pointe", c.pointe);
  json::membre_entier(e, "bras", c.bras);
  json::membre_tableau(e, "rotations", c.rotations, ecrire_rotation);
  json::membre_booleen(e, "sens", c.sens);
  json::membre_tableau(e, "moteurs", c.moteurs, ecrire_rotation);
  json::membre_tableau(e, "allures", c.allures, ecrire_allure);
  e.fin_objet();
}

// The library reads a braced list of pairs that each start with a string as an object, not as an
// array.
nlohmann::json rotation_en_valeur(const RotationPossible& r) {
  return {{"id", r.id}, {"nom", r.nom}, {"sorte", r.sorte}};
}

// Unlike the compact text, this tree does not keep the order written here: nlohmann::json stores
// object keys sorted.
nlohmann::json capacites_en_valeur(const Capacites& c) {
  return {{"couleur", c.couleur},
          {"roue", roue_en_valeur(c.roue)},
          {"motifs", c.motifs},
          {"zones", c.zones},
          {"pointe", c.pointe},
          {"bras", c.bras},
          {"rotations", json::liste_en_valeur(c.rotations, rotation_en_valeur)},
          {"sens", c.sens},
          {"moteurs", json::liste_en_valeur(c.moteurs, rotation_en_valeur)},
          {"allures", json::liste_en_valeur(c.allures, [](const AllureCapacite& a) {
             // The type is spelled out because a lambda's return type cannot be deduced from a
             // bare braced list.
             return nlohmann::json{{"bouton", a.bouton}, {"noms", a.noms}, {"defaut", a.defaut}, {"aide", a.aide}};
           })}};
}

}  // namespace

// The result has its own copy of the type, so it can outlive the library entry it came from.
// `integree` is taken from the caller as given, without looking at the id.
FicheEcran preparer_fiche(const FicheAnalysee& f, bool integree) {
  FicheEcran e;
  e.profil = copier_fiche(f.profil);
  // One flag per channel, in channel order: bloques[i] belongs to channel number i + 1.
  for (const Canal& c : f.profil.canaux) e.bloques.push_back(est_role_bloque(c.role));
  e.capacites = lister_moteurs(f);
  e.integree = integree;
  return e;
}

void ecrire_fiche_ecran(const FicheEcran& f, std::string& sortie) {
  Compact e;
  e.debut_objet();
  // The type's own members go straight into the object opened above, so "integree", "bloques" and
  // "capacites" sit beside them, not one level up.
  ecrire_membres_fiche(e, f.profil);
  json::membre_booleen(e, "integree", f.integree);
  json::membre_tableau(e, "bloques", f.bloques, [](Compact& e, bool b) { e.booleen(b); });
  e.cle("capacites");
  ecrire_capacites(e, f.capacites);
  e.fin_objet();
  // Appends instead of replacing, which lets ecrire_bibliotheque gather its whole array in one
  // string; separators are the caller's task.
  sortie += e.resultat();
}

nlohmann::json fiche_ecran_en_valeur(const FicheEcran& f) {
  // Starts from the type's own object and adds three keys at the same level, as the text form
  // does.
  nlohmann::json v = fiche_en_valeur(f.profil);
  v["integree"] = f.integree;
  v["bloques"] = f.bloques;
  v["capacites"] = capacites_en_valeur(f.capacites);
  return v;
}

}  // namespace lampes
