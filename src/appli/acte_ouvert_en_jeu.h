// The open act as the show puts it in `Appli::acte_en_jeu`: a prepared act, whose music output
// is the play state. Every method is called with the open-act slot locked.
#pragma once
#include "appli/en_jeu.h"
#include "spectacle/acte_prepare.h"

namespace appli {

class ActeOuvertEnJeu final : public ActeEnJeu {
 public:
  explicit ActeOuvertEnJeu(spectacle::ActePrepare prepare) : prepare_(std::move(prepare)) {}

  const std::string& id() const override { return prepare_.acte.id; }
  const std::string& nom() const override { return prepare_.acte.nom; }
  double fin() const override { return prepare_.acte.fin; }
  double duree() const override { return prepare_.acte.duree; }
  LectureMusique lecture() const override;
  const std::string& musique() const override { return prepare_.acte.musique; }
  void poser_duree(double duree) override { prepare_.acte.duree = duree; }
  spectacle::ActePrepare* prepare() override { return &prepare_; }

 private:
  spectacle::ActePrepare prepare_;
};

}  // namespace appli
