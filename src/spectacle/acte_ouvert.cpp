// The open act's fields from the lanes state, and its two JSON forms.
#include "spectacle/acte_ouvert.h"

#include <utility>

#include "commun/json/ecrivain_compact.h"
#include "commun/json/en_valeur.h"
#include "commun/json/membres.h"
#include "moteur/reglage_json.h"
#include "spectacle/spectacle_json.h"

namespace spectacle {

namespace {

// Gives a sentence only for the states in which lanes may not change. Must agree with the
// threshold in completer_acte_ouvert: a further state ordered at or after `plusRecent` but without
// a case here would lock the lanes with no sentence to explain it.
std::optional<std::string> texte_fige(EtatPistes etat) {
  switch (etat) {
    case EtatPistes::plusRecent: return kPistesPlusRecentes;
    case EtatPistes::enPartie: return kPistesEnPartie;
    case EtatPistes::tenu: return kPistesTenuesFigees;
    default: return std::nullopt;
  }
}

// The key is written in both cases, with null standing for no text, so the answer has the same
// keys whatever the act's state.
void texte_ou_nul(json::EcrivainCompact& e, std::string_view cle, const std::optional<std::string>& t) {
  e.cle(cle);
  if (t)
    e.texte(*t);
  else
    e.nul();
}

// A default-constructed nlohmann::json is null, which gives the value tree the same null as the
// compact form.
nlohmann::json texte_ou_nul(const std::optional<std::string>& t) { return t ? nlohmann::json(*t) : nlohmann::json(); }

// The blocks are added last, yet the position does not matter: nlohmann::json keeps object keys
// sorted, so "blocs" comes out before "id".
nlohmann::json convertir_voie(const Voie& v) {
  nlohmann::json o = {{"id", v.id}, {"nom", v.nom}, {"lampes", v.lampes}, {"muette", v.muette}};
  convertir_blocs(v.blocs, o);
  return o;
}

// nlohmann reads a braced list as an object only when every element is a pair that starts with a
// string. An element of another shape would turn the whole value into an array.
nlohmann::json convertir_chanson(const Chanson& c) { return {{"debut", c.debut}, {"nom", c.nom}}; }

}  // namespace

// The flags are worked out before `acte` is moved from. A hand-made act in state `tenu` gets
// `voiesModifiables` false and a sentence; an act that is not hand-made gets false and no
// sentence, whatever the state.
ActeOuvert completer_acte_ouvert(Acte acte, std::vector<Voie> voies, EtatPistes etat, std::optional<std::string> avis) {
  ActeOuvert a;
  a.voiesModifiables = acte.aLaMain && etat < EtatPistes::plusRecent;
  if (acte.aLaMain) a.voiesFigees = texte_fige(etat);
  a.acte = std::move(acte);
  a.voies = std::move(voies);
  a.avis = std::move(avis);
  return a;
}

// The order of the calls is the order of the keys in the text, so moving a line changes the
// answer. A field added here also belongs in convertir_acte_ouvert, which builds the other form
// separately.
std::string repondre_acte_ouvert(const ActeOuvert& a) {
  json::EcrivainCompact e;
  const Acte& acte = a.acte;
  e.debut_objet();
  json::membre_texte(e, "id", acte.id);
  json::membre_texte(e, "nom", acte.nom);
  json::membre_texte(e, "musique", acte.musique);
  ecrire_chansons(e, acte.chansons);
  e.cle("fin");
  e.f64(acte.fin);
  e.cle("duree");
  e.f64(acte.duree);
  ecrire_reperes(e, acte.reperes);
  json::membre_booleen(e, "aLaMain", acte.aLaMain);
  ecrire_voies(e, a.voies);
  json::membre_booleen(e, "voiesModifiables", a.voiesModifiables);
  texte_ou_nul(e, "voiesFigees", a.voiesFigees);
  texte_ou_nul(e, "avis", a.avis);
  e.fin_objet();
  return std::move(e).rendre();
}

nlohmann::json convertir_reperes(const std::vector<Repere>& reperes) {
  return json::liste_en_valeur(reperes, [](const Repere& r) {
    return nlohmann::json{{"t", r.t}, {"nom", r.nom}, {"scene", moteur::convertir_scene(r.scene)}, {"fondu", r.fondu}};
  });
}

// Fills the caller's object instead of returning a list, leaving its other keys alone; a "blocs"
// already there is replaced.
void convertir_blocs(const std::vector<Bloc>& blocs, nlohmann::json& objet) {
  objet["blocs"] = json::liste_en_valeur(blocs, [](const Bloc& b) {
    return nlohmann::json{{"id", b.id},
                          {"debut", b.debut},
                          {"duree", b.duree},
                          {"nom", b.nom},
                          {"reglage", moteur::convertir_reglage(b.reglage)},
                          {"arrivee", b.arrivee},
                          {"depart", b.depart},
                          {"boutons", b.boutons}};
  });
}

nlohmann::json convertir_acte_ouvert(const ActeOuvert& a) {
  const Acte& acte = a.acte;
  return nlohmann::json{{"id", acte.id},
                        {"nom", acte.nom},
                        {"musique", acte.musique},
                        {"chansons", json::liste_en_valeur(acte.chansons, convertir_chanson)},
                        {"fin", acte.fin},
                        {"duree", acte.duree},
                        {"reperes", convertir_reperes(acte.reperes)},
                        {"aLaMain", acte.aLaMain},
                        {"voies", json::liste_en_valeur(a.voies, convertir_voie)},
                        {"voiesModifiables", a.voiesModifiables},
                        {"voiesFigees", texte_ou_nul(a.voiesFigees)},
                        {"avis", texte_ou_nul(a.avis)}};
}

}  // namespace spectacle
