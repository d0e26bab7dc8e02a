// The per-user installation that an update replaces:
//   <racine>/<version>/bin/orvanel   one folder per installed version
//   <racine>/courante -> <version>   the version in use (a relative symbolic link)
// (`make install-user` makes <racine> = ~/.local/lib/orvanel, with ~/.local/bin/orvanel
// going through `courante`). Only a program run from such a layout can install an update.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace maj {

inline constexpr std::string_view kCourante = "courante";

struct Disposition {
  std::filesystem::path racine;
  std::string version;  // the folder that `courante` names, the running one
};

// The layout of the running program, from the path of its executable with every link
// resolved (/proc/self/exe): <racine>/<version>/bin/orvanel where <racine>/courante names
// <version>. Nothing for any other place (a build tree, a system package).
std::optional<Disposition> disposition_de(const std::filesystem::path& executable);

// What a successful `mettre_en_place` changed.
struct MiseEnPlace {
  std::filesystem::path racine;
  std::string nouvelle;  // the version folder added, now named by `courante`
  std::string ancienne;  // the one `courante` named before
};

// Unpacks `paquet` (a .tar.xz of one version folder holding an executable `bin/orvanel`) into
// a private 0700 staging folder beside the versions, moves that folder to <racine>/<version>
// without replacing anything, then points `courante` at it atomically (a new link renamed
// over it). Throws ErreurMaj, after removing the staging folder, when any step fails:
// `courante` and the version folders are then as they were.
MiseEnPlace mettre_en_place(const Disposition& d, const std::string& version, std::string_view paquet);

// Points `courante` back at the previous version and removes the new one. Throws ErreurMaj.
void revenir(const MiseEnPlace& m);

// Removes every version folder but the new one and the previous one. Failures are ignored.
void retirer_anciennes(const MiseEnPlace& m);

// Points <racine>/courante at `version` atomically. Throws ErreurMaj.
void pointer_courante(const std::filesystem::path& racine, const std::string& version);

}  // namespace maj
