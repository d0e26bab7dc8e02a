// Writing lamp types: text forms in declaration order, and the value form of answers.
#include "commun/json/ecrivain_compact.h"
#include "commun/json/ecriture.h"
#include "lampes/profil_json.h"

namespace lampes {

namespace {

template <class E>
void ecrire_canal(E& e, const Canal& c) {
  e.debut_objet();
  e.cle("nom");
  e.texte(c.nom);
  e.cle("role");
  e.texte(nom_role(c.role));
  e.cle("zone");
  e.entier(c.zone);
  e.cle("repos");
  e.entier(c.repos);
  e.fin_objet();
}

template <class E>
void ecrire_bouton(E& e, const Bouton& b) {
  e.debut_objet();
  e.cle("id");
  e.texte(b.id);
  e.cle("nom");
  e.texte(b.nom);
  e.cle("canaux");
  ecrire_poses(e, b.canaux);
  if (!b.allures.empty()) {
    e.cle("allures");
    e.debut_tableau();
    for (const AllureBouton& a : b.allures) {
      e.debut_objet();
      e.cle("nom");
      e.texte(a.nom);
      e.cle("canaux");
      ecrire_poses(e, a.canaux);
      e.fin_objet();
    }
    e.fin_tableau();
  }
  if (!b.aide.empty()) {
    e.cle("aide");
    e.texte(b.aide);
  }
  e.fin_objet();
}

nlohmann::json couleur_en_valeur(const Couleur& c) { return nlohmann::json::array({c[0], c[1], c[2], c[3]}); }

}  // namespace

template <class E>
void ecrire_poses(E& e, const std::vector<Pose>& poses) {
  e.debut_tableau();
  for (const Pose& p : poses) {
    e.debut_objet();
    e.cle("canal");
    e.entier(p.canal);
    e.cle("valeur");
    e.entier(p.valeur);
    e.fin_objet();
  }
  e.fin_tableau();
}

template <class E>
void ecrire_crans(E& e, const std::vector<Cran>& roue) {
  e.debut_tableau();
  for (const Cran& c : roue) {
    e.debut_objet();
    e.cle("nom");
    e.texte(c.nom);
    e.cle("valeur");
    e.entier(c.valeur);
    e.cle("couleur");
    e.couleur(c.couleur);
    e.fin_objet();
  }
  e.fin_tableau();
}

template <class E>
void ecrire_membres_fiche(E& e, const Profil& p) {
  for (const auto& [cle, texte] : {std::pair{"id", &p.id}, {"marque", &p.marque}, {"nom", &p.nom}, {"note", &p.note}}) {
    e.cle(cle);
    e.texte(*texte);
  }
  e.cle("forme");
  e.texte(nom_forme(p.forme));
  e.cle("canaux");
  e.debut_tableau();
  for (const Canal& c : p.canaux) ecrire_canal(e, c);
  e.fin_tableau();
  e.cle("roue");
  ecrire_crans(e, p.roue);
  e.cle("motifs");
  e.debut_tableau();
  for (const Motif& m : p.motifs) {
    e.debut_objet();
    e.cle("nom");
    e.texte(m.nom);
    e.cle("valeur");
    e.entier(m.valeur);
    e.fin_objet();
  }
  e.fin_tableau();
  e.cle("boutons");
  e.debut_tableau();
  for (const Bouton& b : p.boutons) ecrire_bouton(e, b);
  e.fin_tableau();
}

template <class E>
void ecrire_fiche(E& e, const Profil& p) {
  e.debut_objet();
  ecrire_membres_fiche(e, p);
  e.fin_objet();
}

template <class E>
void ecrire_fiches(E& e, const std::vector<Profil>& fiches) {
  e.debut_tableau();
  for (const Profil& p : fiches) ecrire_fiche(e, p);
  e.fin_tableau();
}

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

nlohmann::json forme_en_valeur(FormeLampe f) { return std::string(nom_forme(f)); }

nlohmann::json poses_en_valeur(const std::vector<Pose>& poses) {
  nlohmann::json l = nlohmann::json::array();
  for (const Pose& p : poses) l.push_back({{"canal", p.canal}, {"valeur", p.valeur}});
  return l;
}

nlohmann::json canaux_en_valeur(const std::vector<Canal>& canaux) {
  nlohmann::json l = nlohmann::json::array();
  for (const Canal& c : canaux)
    l.push_back({{"nom", c.nom}, {"role", std::string(nom_role(c.role))}, {"zone", c.zone}, {"repos", c.repos}});
  return l;
}

nlohmann::json roue_en_valeur(const std::vector<Cran>& roue) {
  nlohmann::json l = nlohmann::json::array();
  for (const Cran& c : roue) l.push_back({{"nom", c.nom}, {"valeur", c.valeur}, {"couleur", couleur_en_valeur(c.couleur)}});
  return l;
}

nlohmann::json motifs_en_valeur(const std::vector<Motif>& motifs) {
  nlohmann::json l = nlohmann::json::array();
  for (const Motif& m : motifs) l.push_back({{"nom", m.nom}, {"valeur", m.valeur}});
  return l;
}

nlohmann::json boutons_en_valeur(const std::vector<Bouton>& boutons) {
  nlohmann::json l = nlohmann::json::array();
  for (const Bouton& b : boutons) {
    nlohmann::json o = {{"id", b.id}, {"nom", b.nom}, {"canaux", poses_en_valeur(b.canaux)}};
    if (!b.allures.empty()) {
      nlohmann::json allures = nlohmann::json::array();
      for (const AllureBouton& a : b.allures) allures.push_back({{"nom", a.nom}, {"canaux", poses_en_valeur(a.canaux)}});
      o["allures"] = std::move(allures);
    }
    if (!b.aide.empty()) o["aide"] = b.aide;
    l.push_back(std::move(o));
  }
  return l;
}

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

nlohmann::json fiches_en_valeur(const std::vector<Profil>& fiches) {
  nlohmann::json l = nlohmann::json::array();
  for (const Profil& p : fiches) l.push_back(fiche_en_valeur(p));
  return l;
}

}  // namespace lampes
