// What the snapshot reads of the evening in play, and a saved change of one of its acts.
#include "appli/soiree_jouee_en_jeu.h"

#include "spectacle/acte_ouvert.h"

namespace appli {

// Reports where the evening in play stands and carries a saved act into it. Both work on jouee_:
// en_cours copies from it, while acte_modifie rewrites titles there and refreshes the act held in
// prochain.
SoireeEnCours SoireeJoueeEnJeu::en_cours() const {
  const soiree::SoireeJouee& j = jouee_;
  SoireeEnCours e;
  e.id = j.id;
  e.nom = j.nom;
  e.rang = static_cast<std::size_t>(j.rang);
  e.total = j.morceaux.size();
  e.finie = j.finie;
  // A rank equal to the number of pieces is past the end; acte and titre then keep their initial
  // values.
  if (j.rang < j.morceaux.size()) {
    e.acte = j.morceaux[j.rang].acte;
    e.titre = j.morceaux[j.rang].titre;
  }
  if (const auto k = soiree::jouable_apres(j.morceaux, j.rang)) e.suivant = j.morceaux[*k].titre;
  return e;
}

void SoireeJoueeEnJeu::acte_modifie(const spectacle::Acte& acte, const std::vector<spectacle::Voie>& voies,
                                    spectacle::EtatPistes etat, const spectacle::ContenuPartage& contenu) {
  for (soiree::MorceauJoue& m : jouee_.morceaux)
    if (m.acte == acte.id) m.titre = acte.nom;
  if (!jouee_.prochain || jouee_.prochain->prepare.acte.id != acte.id) return;
  spectacle::ActePrepare& p = jouee_.prochain->prepare;
  // The prepared duration survives the save: read before the copy overwrites it, restored before
  // ouvert is rebuilt from p.acte.
  const double duree = p.acte.duree;
  p.acte = spectacle::copier_acte(acte);
  p.acte.duree = duree;
  p.voies = voies;
  p.etatPistes = etat;
  p.contenu = contenu;
  jouee_.prochain->ouvert = spectacle::completer_acte_ouvert(p.acte, p.voies, etat, std::nullopt);
}

}  // namespace appli
