// The real core driven as the window host drives it.
#include "aide_coeur.h"

#include <stdexcept>
#include <utility>

// Creates the core and prepares it with this object as its host, throwing on a setup error, then
// turns each command's callback into a returned value.
CoeurEssai::CoeurEssai(const std::filesystem::path& dossier, appli::ServicesPlateforme services)
    : coeur_(appli::creer_coeur(std::move(services))) {
  if (auto erreur = coeur_->preparer(*this, dossier)) throw std::runtime_error(*erreur);
}

Reponse CoeurEssai::appeler(std::string_view nom, std::string_view arguments) {
  // This text comes back if the callback has not run by the time the call returns.
  Reponse r{false, "<pas de réponse>"};
  const bool connue = coeur_->repondre_commande(nom, arguments, [&r](bool succes, std::string texte) {
    r = Reponse{succes, std::move(texte)};
  });
  if (!connue) return Reponse{false, "<commande inconnue>"};
  return r;
}
