// Building an act's content.
#include "spectacle/contenu_acte.h"

#include <algorithm>

namespace spectacle {

// Uses `new` because the constructor is private and std::make_shared could not reach it.
std::shared_ptr<const ContenuActe> ContenuActe::de_trames(std::shared_ptr<const TablePas> trames) {
  auto c = std::shared_ptr<ContenuActe>(new ContenuActe());
  c->sorte_ = Sorte::trames;
  c->trames_ = std::move(trames);
  return c;
}

ContenuPartage preparer_contenu_acte(std::vector<Repere> reperes, std::vector<Voie> voies) {
  auto c = std::shared_ptr<ContenuActe>(new ContenuActe());
  // Looked at before the lanes are moved. One muted lane with three blocks beside an unmuted empty
  // lane gives false: the kind stays `reperes` and the lanes are not kept.
  const bool voie_audible =
      std::any_of(voies.begin(), voies.end(), [](const Voie& v) { return !v.muette && !v.blocs.empty(); });
  c->reperes_ = std::move(reperes);
  if (voie_audible) {
    c->sorte_ = ContenuActe::Sorte::voies;
    c->voies_ = std::move(voies);
  }
  return c;
}

}  // namespace spectacle
