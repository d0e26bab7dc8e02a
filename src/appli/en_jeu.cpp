// The play state of the open act in compact JSON.
#include "appli/en_jeu.h"

#include "commun/json/ecrivain_compact.h"

namespace appli {

void ecrire_etat_spectacle(json::EcrivainCompact& e, const EtatSpectacle& s) {
  e.debut_objet();
  e.cle("id");
  e.texte(s.id);
  e.cle("nom");
  e.texte(s.nom);
  e.cle("fin");
  e.f64(s.fin);
  e.cle("position");
  e.f64(s.position);
  e.cle("duree");
  e.f64(s.duree);
  e.cle("joue");
  e.booleen(s.joue);
  e.cle("finie");
  e.booleen(s.finie);
  e.cle("feltanes");
  e.booleen(s.feltanes);
  e.fin_objet();
}

}  // namespace appli
