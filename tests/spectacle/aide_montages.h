// Real mounts for the tests of disks that refuse a change: a process of its own mount namespace
// (nothing it mounts is seen outside it, and it all goes with it), a folder made a mount of its own
// and remounted read-only or writable again, a small file system of another kind in a folder's
// place (a trash on another disk), and a FAT file system through FUSE (fusefat), which has neither
// non-replacing renames nor hard links. Needs root; `montages_impossibles` says why not.
// Also a disk whose calls fail on demand (disque_en_panne); `panne_impossible` says why not.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace essai {

// Why this machine cannot give a test its own mounts (not root, no mount namespaces, and with
// `avec_fat` no FUSE or no fusefat and mkfs.vfat): empty when it can. Asked from the test's own
// process; tried in a child.
std::string montages_impossibles(bool avec_fat);
// Why this machine cannot give a test the failing disk (what `montages_impossibles(false)` says,
// no /dev/fuse, or the disk not built: no libfuse3): empty when it can.
std::string panne_impossible();

// In a child process, before it starts any thread: a mount namespace of its own, nothing
// propagated back. The helpers below end the process (`_exit(90)`, the cause on the error output)
// when the system refuses them.
void isoler_les_montages();
// The folder becomes a mount of its own (bound on itself), so that it alone can be made
// read-only.
void monter_sur_lui_meme(const std::filesystem::path& dossier);
// Remounts that mount read-only, or writable again, as a disk pulled without unmounting comes back
// and as the user then mends it.
void lecture_seule(const std::filesystem::path& dossier, bool oui);
// A small tmpfs in the folder's place: another file system, as a trash linked to another disk.
void monter_tmpfs(const std::filesystem::path& dossier);
// A new FAT image of a few MB (mkfs.vfat) mounted through FUSE (fusefat) on the folder. Unmount it
// (`demonter`) before the process ends: its daemon lives as long as the mount.
void monter_fat(const std::filesystem::path& image, const std::filesystem::path& dossier);
void demonter(const std::filesystem::path& dossier);

// The folder `fond` passed through FUSE on `point` by a disque_en_panne child process, back once
// `point` is that mount (within 20 s). Each call on it fails as a line of `controle` says (a
// missing file: none), from the next call on; `controle` must lie outside `point`. Unmount it
// (`demonter`); the disk also ends with the process that mounted it.
void monter_en_panne(const std::filesystem::path& fond, const std::filesystem::path& point,
                     const std::filesystem::path& controle);
// From the next call on, `operation` (ouvrir_dossier, lire, ouvrir, renommer, creer_dossier, etat)
// on `chemin` (relative to the disk's root, "" for the root) fails with the errno `erreur`.
void poser_panne(const std::filesystem::path& controle, std::string_view operation, int erreur,
                 std::string_view chemin);
// Every call works again.
void lever_pannes(const std::filesystem::path& controle);

}  // namespace essai
