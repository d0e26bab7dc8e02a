// Which folder a change of several files worked in: noted when the change is planned (every
// folder is there then), so that a later look can tell the very folder, a folder the user chose
// since, and a folder that only stands at the same place (the empty mount point of a disk that
// is absent). A folder is known by its real path, from the root and from the data folder's
// real path (kept as digests: a path may hold bytes that are no text), and by its identity: its
// inode and its file system's id, which a disk keeps when it is plugged in again. Some file
// systems give no identity that tells two disks apart: FUSE mounts (NTFS, exFAT, FAT…) report the
// id 0 and hand out inodes in a fixed order, and FAT, exFAT, NTFS, ISO 9660, UDF, HFS, HFS+, XFS
// and F2FS take the id from the device the disk is plugged into (two sticks plugged in turn share
// it). There the identity alone never recognises a folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace commun {

struct NoteDossier {
  std::string chemin;   // digest of the real path (32 lowercase hexadecimal digits)
  std::string relatif;  // digest of the real path relative to the data folder's real path
  std::uint64_t inode = 0;
  std::uint64_t systeme = 0;  // the file system's id (`statvfs`'s f_fsid)
  bool operator==(const NoteDossier&) const = default;
};

// The note of the folder `relatif` (relative to the data folder, its links followed) open as
// `fd`; none when it cannot be told.
std::optional<NoteDossier> noter_dossier(const std::filesystem::path& donnees, const std::string& relatif, int fd);

// What the folder `relatif` open as `fd` is to the one `note` tells.
enum class Reconnaissance {
  Meme,     // the same identity, on a file system whose identity no other disk shows: the very folder
            // (or a byte copy of its disk: only the change's mark tells them apart)
  Choisi,   // not `Meme`, reached through another real path: the folder the user chose since
  Autre,    // at the same real path from the root, on a file system whose identity no other disk
            // shows, and that identity is not the noted one: surely another disk mounted there
  Douteux,  // none of these (or one that cannot be told): maybe the mount point of an absent disk,
            // or another disk mounted there
};
Reconnaissance reconnaitre(const std::filesystem::path& donnees, const std::string& relatif, int fd,
                           const NoteDossier& note);

}  // namespace commun
