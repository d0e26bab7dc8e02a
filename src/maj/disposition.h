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

// True when a running program's executable (/proc/<pid>/exe, even one removed since it
// started) lies inside `dossier`; also when the processes cannot be read at all. Such a folder
// is never removed nor replaced. The relaunch helper's script holds the same check, where
// "cannot be read" is a third answer: it keeps the folder, but does not take it for a start of
// the new version.
bool programme_en_marche_dans(const std::filesystem::path& dossier);

// Unpacks `paquet` (a .tar.xz of one version folder holding an executable `bin/orvanel`) into
// a private 0700 staging folder beside the versions (".arrivee-XXXXXX", locked while this
// installation uses it), moves that folder to <racine>/<version> without replacing anything,
// then points `courante` at it atomically (a new link renamed over it).
// What a stopped installation left is cleared first: the other staging folders that no
// installation holds and no running program uses are removed, and a folder <version> that
// `courante` does not name and no running program uses is replaced (moved into the staging
// folder, which goes with it). The folder `courante` names and one a running program uses are
// never replaced: the installation then fails.
// Throws ErreurMaj, after removing the staging folder, when any step fails: `courante` and the
// version folders are then as they were (but for such a left-over folder).
MiseEnPlace mettre_en_place(const Disposition& d, const std::string& version, std::string_view paquet);

// Points `courante` back at the previous version and removes the new one, unless a running
// program uses it. Throws ErreurMaj.
void revenir(const MiseEnPlace& m);

// Removes every version folder but the new one, the previous one and those a running program
// uses. Failures are ignored.
void retirer_anciennes(const MiseEnPlace& m);

// Points <racine>/courante at `version` atomically. Throws ErreurMaj.
void pointer_courante(const std::filesystem::path& racine, const std::string& version);

}  // namespace maj
