// The evening in play (`SoireeJouee`): which evening, its playlist (`MorceauJoue`), the
// current piece, the next piece when it was opened ahead (`MorceauPrepare`), its stamp and two
// flags; the playable rule and the building of a playlist. Only read or changed under the
// evening slot of the shell; building a playlist reads act headers and takes no lock.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "soiree/soiree.h"
#include "spectacle/acte_prepare.h"

namespace soiree {

struct MorceauJoue {
  std::string acte;
  std::string titre;    // the act's name, empty when its header does not read
  std::string musique;  // its music's file name, empty when its header does not read
  double duree = 0;
  bool jouable = false;
  bool rate = false;  // opening its act failed while the evening played
};

struct MorceauPrepare {
  spectacle::ActePrepare prepare;
  std::uint64_t rang = 0;
  spectacle::ActeOuvert ouvert;
};

struct SoireeJouee {
  std::optional<MorceauPrepare> prochain;
  std::string id;
  std::string nom;
  std::vector<MorceauJoue> morceaux;
  std::uint64_t rang = 0;  // may point past the end after pieces were removed
  std::uint64_t revision = 0;
  bool noir = false;
  bool finie = false;
};

// The music is named, is a file of the music folder, the piece is not unreadable and its act
// did not fail to open.
bool est_jouable(const std::filesystem::path& dossier, const MorceauJoue& entree, bool illisible);

// One entry per piece, reusing the title, music and failure mark of the first entry of
// `ancienne` with the same act, else reading the act's header.
std::vector<MorceauJoue> faire_liste_morceaux(const std::filesystem::path& dossier,
                                              const std::vector<Morceau>& morceaux,
                                              const std::vector<MorceauJoue>& ancienne);

// The first playable piece, or 0 when none is.
std::size_t premier_morceau_jouable(const std::filesystem::path& dossier, const std::vector<Morceau>& morceaux);

// The first playable entry after `rang`.
std::optional<std::size_t> jouable_apres(const std::vector<MorceauJoue>& morceaux, std::uint64_t rang);

}  // namespace soiree
