// The lamp-type commands and the free-address command.
#include "lampes/commandes_fiches.h"

#include "lampes/adresse_libre.h"
#include "lampes/controle_fiche.h"
#include "lampes/fiches_integrees.h"

namespace lampes {

// Turns a received type or the current library into what the commands answer. A received type
// passes the built-in id test, then the check, and is analysed only in its checked form; the first
// failure ends the path with a sentence. The library goes out as text or as a value tree, with the
// same preparation for each entry, so a change to one form has to be matched in the other.
FicheVerifiee verifier_fiche(const Profil& recu) {
  if (est_fiche_integree(recu.id))
    return {std::nullopt,
            "Cette fiche est livrée avec le logiciel : elle ne se modifie pas. Faites-en une copie."};
  FicheControlee c = controler_fiche(recu);
  if (!c.acceptee()) return {std::nullopt, std::move(c.refus)};
  return {preparer_fiche(analyser_fiche(std::move(*c.fiche)), false), {}};
}

std::string ecrire_bibliotheque(const BibliothequeFiches& b) {
  std::string texte = "[";
  for (std::size_t i = 0; i < b.fiches.size(); ++i) {
    // The comma comes before each entry except the first, so an empty library gives "[]".
    if (i) texte += ',';
    ecrire_fiche_ecran(preparer_fiche(*b.fiches[i], est_fiche_integree(b.fiches[i]->profil.id)), texte);
  }
  texte += ']';
  return texte;
}

nlohmann::json bibliotheque_en_valeur(const BibliothequeFiches& b) {
  nlohmann::json l = nlohmann::json::array();
  for (const FichePartagee& f : b.fiches)
    l.push_back(fiche_ecran_en_valeur(preparer_fiche(*f, est_fiche_integree(f->profil.id))));
  return l;
}

nlohmann::json adresse_libre_en_valeur(std::uint64_t canaux, const std::vector<LampeLue>& lampes,
                                       const std::vector<LampeLue>& retirees, const BibliothequeFiches& b,
                                       std::optional<std::string_view> sauf) {
  const auto adresse = adresse_libre(canaux, lampes, retirees, b, sauf);
  // Both branches must be json values, hence the explicit null when no run is free.
  return adresse ? nlohmann::json(*adresse) : nlohmann::json(nullptr);
}

}  // namespace lampes
