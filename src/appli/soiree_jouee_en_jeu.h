// The evening in play as the evenings put it in `Appli::soiree_en_jeu`: a `SoireeJouee`.
// Every method is called with the evening slot locked.
#pragma once
#include "appli/en_jeu.h"
#include "soiree/soiree_jouee.h"

namespace appli {

class SoireeJoueeEnJeu final : public SoireeEnJeu {
 public:
  explicit SoireeJoueeEnJeu(soiree::SoireeJouee jouee) : jouee_(std::move(jouee)) {}

  SoireeEnCours en_cours() const override;
  bool finie() const override { return jouee_.finie; }
  void acte_modifie(const spectacle::Acte& acte, const std::vector<spectacle::Voie>& voies,
                    spectacle::EtatPistes etat, const spectacle::ContenuPartage& contenu) override;
  soiree::SoireeJouee* jouee() override { return &jouee_; }

 private:
  soiree::SoireeJouee jouee_;
};

}  // namespace appli
