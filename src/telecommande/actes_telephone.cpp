/*
 * Builds the JSON list of what a phone can choose from: acts first, then evenings, each entry
 * having the same four keys. When an evening is the one in play, its playable pieces follow it
 * directly. Nothing is kept between calls.
 */
#include "telecommande/actes_telephone.h"

#include "telecommande/id_soiree_telephone.h"

namespace telecommande {

namespace {

nlohmann::json entree(bool a_la_main, double duree, std::string id, std::string nom) {
  return {{"aLaMain", a_la_main}, {"duree", duree}, {"id", std::move(id)}, {"nom", std::move(nom)}};
}

void ajouter_pieces(nlohmann::json& liste, const soiree::Soiree& s, const SoireeTelephone& en_jeu) {
  for (std::size_t i = 0; i < en_jeu.pieces.size(); ++i) {
    const PieceTelephone& p = en_jeu.pieces[i];
    // Skipped pieces still count in the rank: if only pieces 0 and 2 are playable, their ids end
    // in ":0" and ":2" and their titles show 1 and 3.
    if (!p.jouable) continue;
    const std::string rang = std::to_string(i);
    liste.push_back(entree(false, p.duree, std::string(kPrefixeSoiree) + s.id + ":" + rang,
                           s.nom + " · " + std::to_string(i + 1) + ". " + p.titre));
  }
}

}  // namespace

nlohmann::json entree_acte_telephone(const spectacle::Acte& acte) {
  // A positive `fin` replaces the full duration; zero or less means the act has no end of its own.
  return entree(acte.aLaMain, acte.fin > 0 ? acte.fin : acte.duree, acte.id, acte.nom);
}

nlohmann::json actes_pour_telephone(const std::vector<spectacle::Acte>& actes,
                                    const std::vector<soiree::Soiree>& soirees,
                                    const std::optional<SoireeTelephone>& en_jeu) {
  nlohmann::json liste = nlohmann::json::array();
  for (const auto& acte : actes) {
    if (spectacle::est_un_morceau(acte.id)) continue;
    liste.push_back(entree_acte_telephone(acte));
  }
  for (const auto& s : soirees) {
    liste.push_back(entree(false, soiree::duree_totale(s.morceaux), std::string(kPrefixeSoiree) + s.id,
                           "Soirée · " + s.nom));
    if (en_jeu && en_jeu->id == s.id) ajouter_pieces(liste, s, *en_jeu);
  }
  return liste;
}

}  // namespace telecommande
