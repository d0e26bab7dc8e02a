// What the engine plays of an act (`ContenuActe`): pre-computed frames, cue marks for the whole
// room, or cue marks and lanes. Immutable once built and shared by counted reference between
// the open act, the engine's act in play, the evening's next piece and the rehearsal: handing
// it over copies no light. A change of an act builds a new one.
#pragma once
#include <memory>
#include <vector>

#include "spectacle/piste.h"
#include "spectacle/repere.h"
#include "spectacle/voie.h"

namespace spectacle {

class ContenuActe {
 public:
  enum class Sorte : std::uint8_t { trames, reperes, voies };

  static std::shared_ptr<const ContenuActe> de_trames(std::shared_ptr<const TablePas> trames);

  Sorte sorte() const { return sorte_; }
  bool fait_de_trames() const { return sorte_ == Sorte::trames; }
  const TablePas& trames() const { return *trames_; }
  // The cue marks, sorted by `t` (reperes and voies kinds).
  const std::vector<Repere>& reperes() const { return reperes_; }
  // The whole lane list, muted and empty lanes included (voies kind).
  const std::vector<Voie>& voies() const { return voies_; }

 private:
  friend std::shared_ptr<const ContenuActe> preparer_contenu_acte(std::vector<Repere>, std::vector<Voie>);
  ContenuActe() = default;

  Sorte sorte_ = Sorte::reperes;
  std::shared_ptr<const TablePas> trames_;
  std::vector<Repere> reperes_;
  std::vector<Voie> voies_;
};

using ContenuPartage = std::shared_ptr<const ContenuActe>;

// The content of a hand-made act from its cleaned cue marks and lanes: cue marks and lanes
// when at least one lane is not muted and holds a block, else cue marks alone.
ContenuPartage preparer_contenu_acte(std::vector<Repere> reperes, std::vector<Voie> voies);

}  // namespace spectacle
