// The rehearsal's view, built from the record and written with the snapshot's writers.
#include "commandes/repetition_vue.h"

#include <cmath>

#include "commandes/apercu.h"
#include "commun/json/ecrivain_compact.h"

namespace repetition {

// Turns a rehearsal record into a plain value, then that value into compact JSON. The first step
// reads the record's output and engine; the second uses nothing but the value it is given. The
// position is read once, so the position shown and the finished flag come from the same reading.
RepetitionVue vue_repetition(const Repetition& r, std::vector<moteur::EtatLampe> lampes, bool muette,
                             std::optional<std::string> avis) {
  RepetitionVue v;
  const double position = r.sortie->lire_position();
  v.spectacle.id = r.id_acte;
  v.spectacle.nom = r.nom;
  v.spectacle.fin = r.fin;
  v.spectacle.position = position;
  v.spectacle.duree = r.duree;
  v.spectacle.joue = joue(*r.sortie);
  v.spectacle.finie = au_bout(r, position);
  v.spectacle.feltanes = true;
  v.lampes = std::move(lampes);
  v.eteint = r.moteur.eteint();
  // The record holds a fraction: 0.347 becomes 34.7, then a whole 35.
  v.volume = std::round(r.volume * 100.0);
  v.muette = muette;
  v.coupee = r.coupee;
  v.avis = std::move(avis);
  return v;
}

std::string ecrire_repetition_vue(const RepetitionVue& v) {
  json::EcrivainCompact e;
  e.debut_objet();
  e.cle("repetition");
  e.booleen(true);
  e.cle("spectacle");
  appli::ecrire_etat_spectacle(e, v.spectacle);
  lampes::ecrire_lampes_apercu(e, v.lampes);
  e.cle("eteint");
  e.booleen(v.eteint);
  // The value carries neither strobe nor rotations, so both keys get constants.
  e.cle("strobe");
  e.nul();
  e.cle("rotations");
  e.debut_objet();
  e.fin_objet();
  e.cle("volume");
  e.f64(v.volume);
  e.cle("muette");
  e.booleen(v.muette);
  e.cle("coupee");
  e.booleen(v.coupee);
  e.cle("avis");
  if (v.avis)
    e.texte(*v.avis);
  else
    e.nul();
  e.fin_objet();
  return e.resultat();
}

}  // namespace repetition
