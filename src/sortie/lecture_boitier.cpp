// Reading the catalogue text and the box choice (file text or a command's argument).
#include <nlohmann/json.hpp>

#include "commun/json/lecture.h"
#include "commun/json/valeur.h"
#include "sortie/catalogue.h"
#include "sortie/choix_boitier.h"

namespace sortie {
namespace {

// Parses JSON into a Catalogue or a ChoixBoitier, failing by exception at the first value that
// does not fit. The two differ in strictness: catalogue records fetch their keys through requis,
// which throws when one is missing (essaye alone may be left out), while the box choice replaces
// missing keys with empty text or 0. The lire_choix_boitier overloads all end in the one taking a
// json::Valeur, so file text and command arguments obey the same rules. Only catalogue_integre
// catches what the readers throw.
const json::Valeur& requis(const json::LecteurRecord& r, const json::Valeur& v, std::string_view cle) {
  if (const json::Valeur* c = r.champ(cle)) return *c;
  throw json::erreur_sur(v, "missing field `" + std::string(cle) + "`");
}

void exiger_objet(const json::Valeur& v, std::string_view nom) {
  if (!v.est_objet()) throw json::erreur_type(v, "struct " + std::string(nom));
}

Liaison lire_liaison(const json::Valeur& v) {
  std::string t = json::lire_texte(v);
  if (t == "usb") return Liaison::Usb;
  if (t == "reseau") return Liaison::Reseau;
  throw json::erreur_sur(v, "unknown variant `" + t + "`, expected `usb` or `reseau`");
}

// Matching is exact, so a new status has to be added both as a test here and in the message's list
// of accepted words.
Statut lire_statut(const json::Valeur& v) {
  std::string t = json::lire_texte(v);
  if (t == "essaye") return Statut::Essaye;
  if (t == "conforme") return Statut::Conforme;
  if (t == "pasEncore") return Statut::PasEncore;
  if (t == "impossible") return Statut::Impossible;
  throw json::erreur_sur(v, "unknown variant `" + t + "`, expected one of `essaye`, `conforme`, `pasEncore`, `impossible`");
}

// A missing key and an explicit null both give nullopt. Once present, the object must have both
// members; braces evaluate left to right, so a missing "le" is reported before a missing
// "version".
std::optional<Essaye> lire_essaye(const json::Valeur* v) {
  if (!v || v->est_nul()) return std::nullopt;
  exiger_objet(*v, "Essaye");
  json::LecteurRecord r(*v, "Essaye", {"le", "version"});
  return Essaye{json::lire_texte(requis(r, *v, "le")), json::lire_texte(requis(r, *v, "version"))};
}

Modele lire_modele(const json::Valeur& v) {
  exiger_objet(v, "Modele");
  json::LecteurRecord r(v, "Modele",
                        {"id", "marque", "nom", "court", "famille", "liaison", "usb", "statut", "essaye", "reconnaitre",
                         "raison", "note", "source"});
  // A text with nothing to say must still be present as an empty string; leaving its key out makes
  // the whole catalogue fail.
  auto texte = [&](std::string_view cle) { return json::lire_texte(requis(r, v, cle)); };
  Modele m;
  m.id = texte("id");
  m.marque = texte("marque");
  m.nom = texte("nom");
  m.court = texte("court");
  m.famille = texte("famille");
  m.liaison = lire_liaison(requis(r, v, "liaison"));
  m.usb = json::lire_liste<std::string>(requis(r, v, "usb"), json::lire_texte);
  m.statut = lire_statut(requis(r, v, "statut"));
  m.essaye = lire_essaye(r.champ("essaye"));
  m.reconnaitre = texte("reconnaitre");
  m.raison = texte("raison");
  m.note = texte("note");
  m.source = texte("source");
  return m;
}

}  // namespace

Catalogue lire_catalogue(std::string_view texte) {
  json::Valeur v = json::analyser(texte);
  exiger_objet(v, "Catalogue");
  json::LecteurRecord r(v, "Catalogue", {"version", "modeles"});
  Catalogue c;
  c.version = json::lire_u32(requis(r, v, "version"));
  c.modeles = json::lire_liste<Modele>(requis(r, v, "modeles"), lire_modele);
  return c;
}

// Built-in text that cannot be read gives an empty catalogue instead of an exception, so callers
// must cope with finding no model.
Catalogue catalogue_integre() {
  try {
    return lire_catalogue(texte_catalogue_integre);
  } catch (const std::exception&) {
    return Catalogue{};
  }
}

ChoixBoitier lire_choix_boitier(const json::Valeur& v) {
  json::LecteurRecord r(v, "ChoixBoitier",
                        {"version", "modele", "port", "serie", "adresse", "univers", "nom", "identite", "confirme"});
  auto texte = [&](std::string_view cle) { return r.lire_ou(cle, std::string(), json::lire_texte); };
  ChoixBoitier c;
  c.version = r.lire_ou(std::string_view("version"), std::uint32_t{0}, json::lire_u32);
  c.modele = texte("modele");
  c.port = texte("port");
  c.serie = texte("serie");
  c.adresse = texte("adresse");
  // Values from 32768 to 65535 fit the type and pass here; FabriqueArtnet::ouvrir refuses them
  // later with a message that names the number.
  c.univers = r.lire_ou(std::string_view("univers"), std::uint16_t{0}, json::lire_u16);
  c.nom = texte("nom");
  c.identite = texte("identite");
  c.confirme = texte("confirme");
  return c;
}

ChoixBoitier lire_choix_boitier(std::string_view texte_fichier) {
  return lire_choix_boitier(json::analyser(texte_fichier));
}

ChoixBoitier lire_choix_boitier(const nlohmann::json& valeur) {
  return lire_choix_boitier(json::depuis_nlohmann(valeur));
}

}  // namespace sortie
