// The list `actes` of the phones' document `tout`: the acts that are not evening pieces, then
// each evening, followed for the evening in play by its playable pieces.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "soiree/soiree.h"
#include "spectacle/acte.h"

namespace telecommande {

// One piece of the evening in play, as its playlist holds it.
struct PieceTelephone {
  std::string titre;
  double duree = 0;
  bool jouable = false;
};

// The evening in play, copied out of its slot.
struct SoireeTelephone {
  std::string id;
  std::vector<PieceTelephone> pieces;
};

// {aLaMain, duree, id, nom} of an act: `duree` is `fin` when above 0, else the music's length.
nlohmann::json entree_acte_telephone(const spectacle::Acte& acte);

// Acts in the order given (those whose id begins with "morceau-" skipped), then per evening in
// the order given {aLaMain false, duree: the sum of its pieces, id "soiree:<id>",
// nom "Soirée · <nom>"}, and right after the evening in play one entry per playable piece i:
// id "soiree:<id>:<i>", nom "<nom> · <i + 1>. <titre>", its length as the playlist holds it.
nlohmann::json actes_pour_telephone(const std::vector<spectacle::Acte>& actes,
                                    const std::vector<soiree::Soiree>& soirees,
                                    const std::optional<SoireeTelephone>& en_jeu);

}  // namespace telecommande
