// Fixtures of the engine tests: the built-in lamp types and lamps of the room.
#include "aide_fiches.h"

#include <stdexcept>

namespace essai {

const lampes::BibliothequeFiches& bibliotheque() {
  static const lampes::BibliothequeFiches b = lampes::construire_bibliotheque({});
  return b;
}

const lampes::FicheAnalysee& fiche(std::string_view id) {
  const lampes::FichePartagee f = lampes::trouver_fiche(bibliotheque(), id);
  if (!f) throw std::invalid_argument("type inconnu");
  return *f;
}

lampes::LampeLue lampe(std::string id, std::string profil, std::uint16_t adresse) {
  lampes::LampeLue l;
  l.id = std::move(id);
  l.nom = l.id;
  l.profil = std::move(profil);
  l.adresse = adresse;
  return l;
}

}  // namespace essai
