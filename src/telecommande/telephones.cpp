/*
 * Converts the list of phones between memory and JSON text, and moves that text to and from disk.
 * Loading reads the file, parses it whole and builds one record per phone; saving builds the whole
 * text first and hands it to the file writer, so there is no partial update. The key names appear
 * in both the reading and the writing functions and must stay in step. Name cleaning stands apart
 * and touches neither the file nor the list.
 */
#include "telecommande/telephones.h"

#include <string>

#include "commun/fichiers.h"
#include "commun/json/ecriture.h"
#include "commun/json/lecture.h"
#include "commun/texte.h"

namespace telecommande {

namespace {

Telephone lire_telephone(const json::Valeur& v) {
  // The key order matters as well as the names, because a phone may also come as an array whose
  // values are matched by position. A field that is absent takes the fallback given below.
  const json::LecteurRecord r(v, "Telephone", {"id", "nom", "jeton", "ajoute"});
  Telephone t;
  t.id = r.lire_ou("id", std::string(), json::lire_texte);
  t.nom = r.lire_ou("nom", std::string(), json::lire_texte);
  t.jeton = r.lire_ou("jeton", std::string(), json::lire_texte);
  t.ajoute = r.lire_ou("ajoute", std::uint64_t{0}, json::lire_u64);
  return t;
}

std::vector<Telephone> lire_liste(const json::Valeur& v) {
  return json::lire_liste<Telephone>(v, lire_telephone);
}

bool controle(char32_t c) { return c <= 0x1f || (c >= 0x7f && c <= 0x9f); }

}  // namespace

std::string texte_telephones(const std::vector<Telephone>& telephones) {
  json::Ecrivain e;
  e.debut_objet();
  e.cle("telephones");
  e.debut_tableau();
  for (const auto& t : telephones) {
    e.debut_objet();
    e.cle("id");
    e.texte(t.id);
    e.cle("nom");
    e.texte(t.nom);
    e.cle("jeton");
    e.texte(t.jeton);
    e.cle("ajoute");
    e.entier(t.ajoute);
    e.fin_objet();
  }
  e.fin_tableau();
  e.fin_objet();
  return e.resultat();
}

std::vector<Telephone> lire_telephones(std::string_view texte) {
  const json::Valeur v = json::analyser(texte);
  const json::LecteurRecord r(v, "Telecommande", {"telephones"});
  return r.lire_ou("telephones", std::vector<Telephone>{}, lire_liste);
}

std::vector<Telephone> charger_telephones(const std::filesystem::path& chemin, std::int64_t secondes_unix) {
  const commun::FichierLu lu = commun::lire_fichier(chemin);
  if (lu.etat != commun::FichierLu::Etat::Lu) return {};
  try {
    return lire_telephones(lu.octets);
  } catch (const json::Erreur&) {
    // Moving the file away keeps its content out of reach of the next save, which writes to this
    // same path.
    commun::mettre_de_cote(chemin, chemin.parent_path(),
                           "telecommande.illisible-" + std::to_string(secondes_unix), ".json");
    return {};
  }
}

std::optional<std::string> ecrire_telephones(const std::filesystem::path& chemin,
                                             const std::vector<Telephone>& telephones) {
  if (commun::EchecFichier echec = commun::ecrire_sur(chemin, texte_telephones(telephones)))
    return "Enregistrement impossible : " + *echec;
  return std::nullopt;
}

std::string nettoyer_nom_telephone(std::string_view nom) {
  // No length limit is given here: the cut has to wait until control characters are gone, so that
  // they don't use up places.
  const std::string sans_bords = commun::couper_texte(nom, std::string::npos);
  std::string propre;
  std::size_t gardes = 0;
  std::size_t i = 0;
  while (i < sans_bords.size() && gardes < kLongueurNomTelephone) {
    const std::optional<commun::CaractereLu> c = commun::decoder_utf8(sans_bords, i);
    // A byte that doesn't decode as UTF-8 is copied unchanged and counts as one character;
    // advancing by one byte keeps the loop moving.
    const std::size_t longueur = c ? c->longueur : 1;
    if (!c || !controle(c->point)) {
      propre.append(sans_bords, i, longueur);
      ++gardes;
    }
    i += longueur;
  }
  return propre;
}

}  // namespace telecommande
