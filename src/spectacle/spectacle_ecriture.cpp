// Writing songs, cue marks and lanes as JSON members.
#include "commun/json/ecriture.h"
#include "commun/json/ecrivain_compact.h"
#include "commun/json/membres.h"
#include "moteur/reglage_json.h"
#include "spectacle/spectacle_json.h"

namespace spectacle {

namespace {

// The element writers are templates so that both JSON writers share one key order. Each writes a
// complete object, and the list around it comes from membre_tableau.
template <class E>
void ecrire_chanson(E& e, const Chanson& c) {
  e.debut_objet();
  e.cle("debut");
  e.f64(c.debut);
  json::membre_texte(e, "nom", c.nom);
  e.fin_objet();
}

template <class E>
void ecrire_repere(E& e, const Repere& r) {
  e.debut_objet();
  e.cle("t");
  e.f64(r.t);
  json::membre_texte(e, "nom", r.nom);
  // No e.cle comes before this call, unlike the one for ecrire_reglage in ecrire_bloc:
  // ecrire_scene writes its own key.
  moteur::ecrire_scene(e, r.scene);
  e.cle("fondu");
  e.f64(r.fondu);
  e.fin_objet();
}

// Gives a plain string the same shape as the other element writers, so that membre_tableau can
// take it for `lampes` and `boutons`.
template <class E>
void ecrire_texte_seul(E& e, const std::string& t) {
  e.texte(t);
}

template <class E>
void ecrire_bloc(E& e, const Bloc& b) {
  e.debut_objet();
  json::membre_texte(e, "id", b.id);
  e.cle("debut");
  e.f64(b.debut);
  e.cle("duree");
  e.f64(b.duree);
  json::membre_texte(e, "nom", b.nom);
  e.cle("reglage");
  moteur::ecrire_reglage(e, b.reglage);
  e.cle("arrivee");
  e.f64(b.arrivee);
  e.cle("depart");
  e.f64(b.depart);
  json::membre_tableau(e, "boutons", b.boutons, ecrire_texte_seul<E>);
  e.fin_objet();
}

template <class E>
void ecrire_voie(E& e, const Voie& v) {
  e.debut_objet();
  json::membre_texte(e, "id", v.id);
  json::membre_texte(e, "nom", v.nom);
  json::membre_tableau(e, "lampes", v.lampes, ecrire_texte_seul<E>);
  json::membre_booleen(e, "muette", v.muette);
  json::membre_tableau(e, "blocs", v.blocs, ecrire_bloc<E>);
  e.fin_objet();
}

}  // namespace

template <class E>
void ecrire_chansons(E& e, const std::vector<Chanson>& chansons) {
  json::membre_tableau(e, "chansons", chansons, ecrire_chanson<E>);
}

template <class E>
void ecrire_reperes(E& e, const std::vector<Repere>& reperes) {
  json::membre_tableau(e, "reperes", reperes, ecrire_repere<E>);
}

// Writes a key and its list, not a whole object, so the caller must have an object open, as
// texte_pistes does between debut_objet and fin_objet.
template <class E>
void ecrire_voies(E& e, const std::vector<Voie>& voies) {
  json::membre_tableau(e, "voies", voies, ecrire_voie<E>);
}

// The template bodies are in this source file and the header only declares them, so these lines
// produce the code other files link to. Another writer type would need its own three lines here,
// or its calls would fail to link.
template void ecrire_chansons(json::Ecrivain&, const std::vector<Chanson>&);
template void ecrire_chansons(json::EcrivainCompact&, const std::vector<Chanson>&);
template void ecrire_reperes(json::Ecrivain&, const std::vector<Repere>&);
template void ecrire_reperes(json::EcrivainCompact&, const std::vector<Repere>&);
template void ecrire_voies(json::Ecrivain&, const std::vector<Voie>&);
template void ecrire_voies(json::EcrivainCompact&, const std::vector<Voie>&);

}  // namespace spectacle
