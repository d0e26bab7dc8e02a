// Writing lamp types: text forms in declaration order, and the value form of answers.
#include "commun/json/ecrivain_compact.h"
#include "commun/json/ecriture.h"
#include "commun/json/en_valeur.h"
#include "commun/json/membres.h"
#include "lampes/profil_json.h"

namespace lampes {

namespace {

// Writes lamp types in two ways: templates send keys and values to a text writer in call order,
// and the *_en_valeur functions build a value tree. Each way works from the outside in, from the
// list to the type and then to its channels, wheel, patterns and buttons. Names of roles and
// shapes come from the same lookup in both. A field added to a record has to be added on both
// sides, or the two forms will differ.
template <class E>
void ecrire_canal(E& e, const Canal& c) {
  e.debut_objet();
  json::membre_texte(e, "nom", c.nom);
  json::membre_texte(e, "role", nom_role(c.role));
  json::membre_entier(e, "zone", c.zone);
  json::membre_entier(e, "repos", c.repos);
  e.fin_objet();
}

template <class E>
void ecrire_motif(E& e, const Motif& m) {
  e.debut_objet();
  json::membre_texte(e, "nom", m.nom);
  json::membre_entier(e, "valeur", m.valeur);
  e.fin_objet();
}

template <class E>
void ecrire_allure(E& e, const AllureBouton& a) {
  e.debut_objet();
  json::membre_texte(e, "nom", a.nom);
  e.cle("canaux");
  ecrire_poses(e, a.canaux);
  e.fin_objet();
}

// `allures` and `aide` are left out when empty, while `canaux` is written even as an empty list.
// boutons_en_valeur follows the same rule.
template <class E>
void ecrire_bouton(E& e, const Bouton& b) {
  e.debut_objet();
  json::membre_texte(e, "id", b.id);
  json::membre_texte(e, "nom", b.nom);
  e.cle("canaux");
  ecrire_poses(e, b.canaux);
  if (!b.allures.empty()) json::membre_tableau(e, "allures", b.allures, ecrire_allure<E>);
  if (!b.aide.empty()) json::membre_texte(e, "aide", b.aide);
  e.fin_objet();
}

}  // namespace

// Writes the bare array without a key, so inside an object the caller must write the key first, as
// ecrire_bouton and ecrire_allure do with "canaux".
template <class E>
void ecrire_poses(E& e, const std::vector<Pose>& poses) {
  json::tableau(e, poses, [](E& e, const Pose& p) {
    e.debut_objet();
    json::membre_entier(e, "canal", p.canal);
    json::membre_entier(e, "valeur", p.valeur);
    e.fin_objet();
  });
}

// Like ecrire_poses, this writes an array without its key; ecrire_membres_fiche supplies "roue".
template <class E>
void ecrire_crans(E& e, const std::vector<Cran>& roue) {
  json::tableau(e, roue, [](E& e, const Cran& c) {
    e.debut_objet();
    json::membre_texte(e, "nom", c.nom);
    json::membre_entier(e, "valeur", c.valeur);
    e.cle("couleur");
    e.couleur(c.couleur);
    e.fin_objet();
  });
}

// Writes the members without braces, so a caller can open the object, add keys of its own after
// these and then close it. Calling it outside an open object would leave keys without an owner.
// The order of the calls is the order of the keys in the text.
template <class E>
void ecrire_membres_fiche(E& e, const Profil& p) {
  json::membre_texte(e, "id", p.id);
  json::membre_texte(e, "marque", p.marque);
  json::membre_texte(e, "nom", p.nom);
  json::membre_texte(e, "note", p.note);
  json::membre_texte(e, "forme", nom_forme(p.forme));
  json::membre_tableau(e, "canaux", p.canaux, ecrire_canal<E>);
  e.cle("roue");
  ecrire_crans(e, p.roue);
  json::membre_tableau(e, "motifs", p.motifs, ecrire_motif<E>);
  json::membre_tableau(e, "boutons", p.boutons, ecrire_bouton<E>);
}

// Adds just the braces around the members, which makes it usable as the element writer of a list.
template <class E>
void ecrire_fiche(E& e, const Profil& p) {
  e.debut_objet();
  ecrire_membres_fiche(e, p);
  e.fin_objet();
}

template <class E>
void ecrire_fiches(E& e, const std::vector<Profil>& fiches) {
  json::tableau(e, fiches, ecrire_fiche<E>);
}

// The templates are defined in this source file, so both writer types are instantiated here for
// use elsewhere. The helpers in the unnamed namespace need no such lines, being instantiated
// through these.
template void ecrire_fiche(json::Ecrivain&, const Profil&);
template void ecrire_fiche(json::EcrivainCompact&, const Profil&);
template void ecrire_membres_fiche(json::Ecrivain&, const Profil&);
template void ecrire_membres_fiche(json::EcrivainCompact&, const Profil&);
template void ecrire_fiches(json::Ecrivain&, const std::vector<Profil>&);
template void ecrire_fiches(json::EcrivainCompact&, const std::vector<Profil>&);
template void ecrire_poses(json::Ecrivain&, const std::vector<Pose>&);
template void ecrire_poses(json::EcrivainCompact&, const std::vector<Pose>&);
template void ecrire_crans(json::Ecrivain&, const std::vector<Cran>&);
template void ecrire_crans(json::EcrivainCompact&, const std::vector<Cran>&);

// The view is copied into a std::string, so the JSON value owns its text.
nlohmann::json forme_en_valeur(FormeLampe f) { return std::string(nom_forme(f)); }

nlohmann::json poses_en_valeur(const std::vector<Pose>& poses) {
  return json::liste_en_valeur(poses, [](const Pose& p) { return nlohmann::json{{"canal", p.canal}, {"valeur", p.valeur}}; });
}

nlohmann::json canaux_en_valeur(const std::vector<Canal>& canaux) {
  return json::liste_en_valeur(canaux, [](const Canal& c) {
    return nlohmann::json{{"nom", c.nom}, {"role", std::string(nom_role(c.role))}, {"zone", c.zone}, {"repos", c.repos}};
  });
}

nlohmann::json roue_en_valeur(const std::vector<Cran>& roue) {
  return json::liste_en_valeur(roue, [](const Cran& c) {
    return nlohmann::json{{"nom", c.nom}, {"valeur", c.valeur}, {"couleur", json::couleur_en_valeur(c.couleur)}};
  });
}

nlohmann::json motifs_en_valeur(const std::vector<Motif>& motifs) {
  return json::liste_en_valeur(motifs, [](const Motif& m) { return nlohmann::json{{"nom", m.nom}, {"valeur", m.valeur}}; });
}

nlohmann::json boutons_en_valeur(const std::vector<Bouton>& boutons) {
  return json::liste_en_valeur(boutons, [](const Bouton& b) {
    // nlohmann::json reads a braced list of pairs that each begin with a string as an object; an
    // entry of another shape would turn the whole list into an array.
    nlohmann::json o = {{"id", b.id}, {"nom", b.nom}, {"canaux", poses_en_valeur(b.canaux)}};
    if (!b.allures.empty())
      o["allures"] = json::liste_en_valeur(b.allures, [](const AllureBouton& a) {
        return nlohmann::json{{"nom", a.nom}, {"canaux", poses_en_valeur(a.canaux)}};
      });
    // Adding keys late does not affect the result's order, since nlohmann::json sorts object keys
    // by default.
    if (!b.aide.empty()) o["aide"] = b.aide;
    return o;
  });
}

// Holds the same nine keys as ecrire_membres_fiche, but sorted by key rather than in declaration
// order: "boutons" comes first here, "id" first in the text form.
nlohmann::json fiche_en_valeur(const Profil& p) {
  return {{"id", p.id},
          {"marque", p.marque},
          {"nom", p.nom},
          {"note", p.note},
          {"forme", forme_en_valeur(p.forme)},
          {"canaux", canaux_en_valeur(p.canaux)},
          {"roue", roue_en_valeur(p.roue)},
          {"motifs", motifs_en_valeur(p.motifs)},
          {"boutons", boutons_en_valeur(p.boutons)}};
}

nlohmann::json fiches_en_valeur(const std::vector<Profil>& fiches) { return json::liste_en_valeur(fiches, fiche_en_valeur); }

}  // namespace lampes
