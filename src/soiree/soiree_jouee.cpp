// The playable rule and the playlist of the evening in play.
#include "soiree/soiree_jouee.h"

#include "son/dossier_musiques.h"
#include "son/ou_echec.h"
#include "spectacle/dossier_actes.h"

namespace soiree {

// Turns an evening's stored pieces into playlist entries and searches them for something to play.
// Each entry is filled from the previous playlist or from the act's header, then judged by
// est_jouable; the two searches rely only on the resulting flag.
bool est_jouable(const std::filesystem::path& dossier, const MorceauJoue& entree, bool illisible) {
  if (entree.musique.empty() || illisible || entree.rate) return false;
  return son::texte_echec(son::chemin_de_musique(dossier, entree.musique)) == nullptr;
}

std::vector<MorceauJoue> faire_liste_morceaux(const std::filesystem::path& dossier,
                                              const std::vector<Morceau>& morceaux,
                                              const std::vector<MorceauJoue>& ancienne) {
  std::vector<MorceauJoue> liste;
  liste.reserve(morceaux.size());
  for (const Morceau& m : morceaux) {
    MorceauJoue entree;
    entree.acte = m.acte;
    entree.duree = m.duree;
    const MorceauJoue* avant = nullptr;
    for (const MorceauJoue& a : ancienne)
      if (a.acte == m.acte) {
        avant = &a;
        break;
      }
    // Reuse spares a header read and carries `rate` over, so an act that failed to open stays
    // unplayable after a rebuild. The length still comes from the piece.
    if (avant != nullptr) {
      entree.titre = avant->titre;
      entree.musique = avant->musique;
      entree.rate = avant->rate;
    } else if (const auto entete = spectacle::lire_entete_acte(dossier, m.acte)) {
      entree.titre = entete->nom;
      entree.musique = entete->musique;
    }
    // Must follow the filling of `musique` and `rate`, which the rule reads; it is judged again
    // for reused entries because the music file may have come or gone.
    entree.jouable = est_jouable(dossier, entree, m.illisible);
    liste.push_back(std::move(entree));
  }
  return liste;
}

std::size_t premier_morceau_jouable(const std::filesystem::path& dossier, const std::vector<Morceau>& morceaux) {
  const std::vector<MorceauJoue> liste = faire_liste_morceaux(dossier, morceaux, {});
  for (std::size_t i = 0; i < liste.size(); ++i)
    if (liste[i].jouable) return i;
  // Also the answer for an empty list, so 0 alone does not prove that a playable piece exists.
  return 0;
}

std::optional<std::size_t> jouable_apres(const std::vector<MorceauJoue>& morceaux, std::uint64_t rang) {
  for (std::uint64_t k = rang + 1; k < morceaux.size(); ++k)
    if (morceaux[k].jouable) return static_cast<std::size_t>(k);
  return std::nullopt;
}

}  // namespace soiree
