// Reading the change of an evening.
#include "soiree/modif_soiree.h"

#include "commun/json/lecture.h"

namespace soiree {

ModifSoiree lire_modif_soiree(const json::Valeur& v) {
  // The order of these names gives the positions of the array form, so a new key belongs at the
  // end.
  const json::LecteurRecord r(v, "ModifSoiree", {"id", "nom", "ordre", "choix", "fin"});
  ModifSoiree m;
  m.id = r.lire_ou("id", std::string(), json::lire_texte);
  // An absent key and a null both leave the field empty, meaning no change; an empty string is a
  // value.
  if (const json::Valeur* nom = r.champ("nom")) m.nom = json::lire_optionnel<std::string>(*nom, json::lire_texte);
  if (const json::Valeur* ordre = r.champ("ordre"))
    m.ordre = json::lire_optionnel<std::vector<std::string>>(*ordre, [](const json::Valeur& l) {
      return json::lire_liste<std::string>(l, json::lire_texte);
    });
  // Null is tested here because the tolerant reader would otherwise fill `choix`, and an absent
  // choice would pass for a change.
  if (const json::Valeur* choix = r.champ("choix"); choix && !choix->est_nul())
    m.choix = analyse::lire_choix_synchro(*choix);
  if (const json::Valeur* fin = r.champ("fin")) m.fin = json::lire_optionnel<std::string>(*fin, json::lire_texte);
  return m;
}

}  // namespace soiree
