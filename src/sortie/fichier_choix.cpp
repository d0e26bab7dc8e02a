// Writing "boitier.json" and its dated copies: the file text, the safe write, the free dated
// names, the "avant" copy and the setting aside of an unreadable file. Neither the copy nor
// the move ever replaces an existing file.
#include <charconv>

#include "commun/fichiers.h"
#include "commun/temps.h"
#include "commun/json/ecriture.h"
#include "sortie/choix_boitier.h"

namespace sortie {
namespace fs = std::filesystem;

namespace {

std::string texte_json(std::string_view s) {
  std::string t;
  json::ecrire_texte_json(t, s);
  return t;
}

std::string entier(std::uint64_t v) {
  char t[24];
  return std::string(t, std::to_chars(t, t + sizeof t, v).ptr);
}

// "<prefixe>-<Unix seconds>": the start of a dated name, ".json" (or "-n.json") after it.
std::string debut_date(std::string_view prefixe) {
  return std::string(prefixe) + "-" + entier(static_cast<std::uint64_t>(std::max<std::int64_t>(0, commun::secondes_unix())));
}

}  // namespace

std::string texte_choix_boitier(const ChoixBoitier& c) {
  std::vector<std::pair<std::string_view, std::string>> membres;  // keys in byte order
  if (!c.adresse.empty()) membres.emplace_back("adresse", texte_json(c.adresse));
  if (!c.confirme.empty()) membres.emplace_back("confirme", texte_json(c.confirme));
  if (!c.identite.empty()) membres.emplace_back("identite", texte_json(c.identite));
  membres.emplace_back("modele", texte_json(c.modele));
  if (!c.nom.empty()) membres.emplace_back("nom", texte_json(c.nom));
  if (!c.port.empty()) membres.emplace_back("port", texte_json(c.port));
  if (!c.serie.empty()) membres.emplace_back("serie", texte_json(c.serie));
  if (!c.adresse.empty()) membres.emplace_back("univers", entier(c.univers));
  membres.emplace_back("version", entier(c.version));
  std::string t = "{\n";
  for (std::size_t i = 0; i < membres.size(); ++i) {
    t += "  \"";
    t += membres[i].first;
    t += "\": ";
    t += membres[i].second;
    t += i + 1 < membres.size() ? ",\n" : "\n";
  }
  t += '}';
  return t;
}

commun::EchecFichier ecrire_choix_boitier(const fs::path& dossier, const ChoixBoitier& c) {
  if (auto echec = commun::creer_dossiers(dossier)) return echec;
  return commun::ecrire_sur(dossier / nom_fichier_choix, texte_choix_boitier(c));
}

fs::path nom_date_libre(const fs::path& dossier, std::string_view prefixe) {
  return commun::nom_libre(dossier, debut_date(prefixe), ".json");
}

commun::EchecFichier garder_choix_avant(const fs::path& dossier) {
  auto lu = commun::lire_fichier(dossier / nom_fichier_choix);
  if (lu.etat == commun::FichierLu::Etat::Absent) return std::nullopt;
  if (lu.etat == commun::FichierLu::Etat::Illisible) return lu.erreur;
  // The copy is written whole under a name of its own, then moved to the first free dated name.
  fs::path copie = dossier / "boitier.json.copie";
  if (auto echec = commun::ecrire_sur(copie, lu.octets)) return echec;
  return commun::mettre_de_cote(copie, dossier, debut_date("boitier.avant"), ".json").echec;
}

commun::EchecFichier mettre_choix_de_cote(const fs::path& dossier) {
  return commun::mettre_de_cote(dossier / nom_fichier_choix, dossier, debut_date("boitier.illisible"), ".json").echec;
}

void ecrire_choix_boitier_vue(const ChoixBoitier& c, std::string& d) {
  d += "{\"version\":" + entier(c.version);
  d += ",\"modele\":" + texte_json(c.modele);
  d += ",\"port\":" + texte_json(c.port);
  d += ",\"serie\":" + texte_json(c.serie);
  d += ",\"adresse\":" + texte_json(c.adresse);
  d += ",\"univers\":" + entier(c.univers);
  d += ",\"nom\":" + texte_json(c.nom);
  d += ",\"identite\":" + texte_json(c.identite);
  d += ",\"confirme\":" + texte_json(c.confirme);
  d += '}';
}

}  // namespace sortie
