// Reading a change sent by the screen.
#include "spectacle/modification.h"

#include "commun/json/lecture.h"
#include "spectacle/lecture_spectacle.h"

namespace spectacle {

// Reads one change from the screen, leaving unset the optional parts it does not carry. The id is
// read without the null test used for the other parts, so a null id is refused.
Modification lire_modification(const json::Valeur& v) {
  const json::LecteurRecord r(v, "Modification", {"id", "nom", "reperes", "voies"});
  Modification m;
  m.id = r.lire_ou("id", std::string(), json::lire_texte);
  // An absent key and a null both give a null pointer. An empty array gives neither: the list is
  // then set, with no elements.
  const auto present = [&](std::string_view cle) {
    const json::Valeur* valeur = r.champ(cle);
    return valeur != nullptr && !valeur->est_nul() ? valeur : nullptr;
  };
  if (const json::Valeur* nom = present("nom")) m.nom = json::lire_texte(*nom);
  if (const json::Valeur* reperes = present("reperes"))
    m.reperes = json::lire_liste<Repere>(*reperes, lire_repere_recu);
  if (const json::Valeur* voies = present("voies")) m.voies = json::lire_liste<Voie>(*voies, lire_voie_recue);
  return m;
}

}  // namespace spectacle
