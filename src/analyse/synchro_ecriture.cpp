// Writing a synchro proposal as the command's answer.
#include "analyse/synchro_json.h"
#include "commun/json/ecrivain_compact.h"
#include "commun/json/membres.h"
#include "spectacle/spectacle_json.h"

namespace analyse {

namespace {

// Turns a proposal into JSON text through a single writer handed from helper to helper, so the
// text follows the order of the calls and every object opened needs its matching `fin_objet`.
void ecrire_passage_vu(json::EcrivainCompact& e, const PassageVu& p) {
  e.debut_objet();
  e.cle("debut");
  e.f64(p.debut);
  e.cle("fin");
  e.f64(p.fin);
  json::membre_texte(e, "nom", p.nom);
  e.fin_objet();
}

}  // namespace

std::string ecrire_proposition(const PropositionSynchro& p) {
  json::EcrivainCompact e;
  e.debut_objet();
  spectacle::ecrire_reperes(e, p.reperes);
  spectacle::ecrire_voies(e, p.voies);
  e.cle("resume");
  e.debut_objet();
  json::membre_texte(e, "caractere", p.resume.caractere);
  json::membre_booleen(e, "battue", p.resume.battue);
  json::membre_tableau(e, "passages", p.resume.passages, ecrire_passage_vu);
  // Closes "resume"; the call after it closes the outer object.
  e.fin_objet();
  e.fin_objet();
  return e.resultat();
}

}  // namespace analyse
