// The rehearsal as the rehearsal commands put it in `Appli::repetition`: a `Repetition`
// record, told of saved changes of its act and of the room's act starting. Every method is
// called with the rehearsal slot locked.
#pragma once
#include "appli/en_jeu.h"
#include "repetition/repetition.h"

namespace appli {

class RepetitionOuverte final : public RepetitionEnJeu {
 public:
  explicit RepetitionOuverte(repetition::Repetition r) : r_(std::move(r)) {}

  const std::string& id_acte() const override { return r_.id_acte; }
  // The content the engine gave back is released with the caller's copy, after the slot.
  void acte_modifie(const std::string& nom, const spectacle::ContenuPartage& contenu) override {
    repetition::changer_acte(r_, nom, contenu);
  }
  void couper() override { repetition::couper(r_); }
  repetition::Repetition* repetition() override { return &r_; }

 private:
  repetition::Repetition r_;
};

}  // namespace appli
