// Symbolic links standing for `actes`, `soirees` and their trash folders: each points at a
// folder of its own, by an absolute or a relative path, kept under the data folder or beside it.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "../donnees/aide_dossier.h"

namespace essai {

struct DossierEnLien {
  std::string dossier;  // relative to the data folder: "actes", "soirees", "actes/corbeille"…
  bool absolu = false;  // the link's text: an absolute path, else relative to its folder
  bool dehors = false;  // the target: outside the data folder, else inside it
};

// One layout per folder and link form (16 in all); two layouts where every folder is a link.
std::vector<DossierEnLien> chaque_dossier_en_lien();
std::vector<std::vector<DossierEnLien>> quatre_dossiers_en_liens();

std::string nommer(const std::vector<DossierEnLien>& liens);

// Makes the links in `donnees` (the folders they replace must not exist yet; a trash folder's
// own folder is created), each target an empty folder of its own under `donnees`/"disque" or
// under `ailleurs`. Answers the targets, in the order of `liens`.
std::vector<std::filesystem::path> poser_liens(const std::filesystem::path& donnees, const std::filesystem::path& ailleurs,
                                               const std::vector<DossierEnLien>& liens);

}  // namespace essai
