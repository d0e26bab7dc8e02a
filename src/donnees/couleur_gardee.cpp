// Reading and writing the kept colours of the document.
#include "donnees/couleur_gardee.h"

#include "commun/json/lecture.h"

namespace donnees {

namespace {

// Reads kept colours from JSON and writes them back, as text through the writer or as a value
// tree. An absent name stays empty and an absent colour stays 0, 0, 0, 0, while a json::Erreur
// from a malformed entry is not caught here and ends the whole list.
CouleurGardee lire_couleur_gardee(const json::Valeur& v) {
  json::LecteurRecord r(v, "CouleurGardee", {"nom", "couleur"});
  CouleurGardee c;
  if (const auto* nom = r.champ("nom")) c.nom = json::lire_texte(*nom);
  if (const auto* couleur = r.champ("couleur")) c.couleur = json::lire_couleur(*couleur);
  return c;
}

}  // namespace

std::vector<CouleurGardee> lire_couleurs_gardees(const json::Valeur& v) {
  return json::lire_liste<CouleurGardee>(v, lire_couleur_gardee);
}

void ecrire_couleurs_gardees(json::Ecrivain& e, const std::vector<CouleurGardee>& couleurs) {
  e.cle("couleurs");
  e.debut_tableau();
  for (const auto& c : couleurs) {
    e.debut_objet();
    e.cle("nom");
    e.texte(c.nom);
    e.cle("couleur");
    e.couleur(c.couleur);
    e.fin_objet();
  }
  e.fin_tableau();
}

nlohmann::json couleur_en_valeur(const std::array<std::uint8_t, 4>& c) {
  return nlohmann::json::array({c[0], c[1], c[2], c[3]});
}

nlohmann::json couleurs_gardees_en_valeur(const std::vector<CouleurGardee>& couleurs) {
  // Made an array from the start so that no colours gives [] and not null.
  auto liste = nlohmann::json::array();
  for (const auto& c : couleurs) {
    // Pairs that each begin with a string make nlohmann build an object, not a nested array.
    liste.push_back({{"nom", c.nom}, {"couleur", couleur_en_valeur(c.couleur)}});
  }
  return liste;
}

}  // namespace donnees
