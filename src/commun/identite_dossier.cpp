// A folder's real path and identity, noted and recognised.
#include "commun/identite_dossier.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

#include "commun/intention.h"

namespace commun {

namespace {

// The file system types (`statfs`' f_type) whose identity another disk may show: FUSE (its id is
// 0, its inodes handed out in the order the folders are looked up), and those whose id is the
// device's number: FAT, exFAT, NTFS (the old driver and ntfs3), ISO 9660, UDF, HFS, HFS+, XFS, F2FS.
constexpr std::array<std::uint64_t, 11> kSansIdentiteSure = {
    FUSE_SUPER_MAGIC,       MSDOS_SUPER_MAGIC, EXFAT_SUPER_MAGIC, 0x5346544e /* ntfs */,
    0x7366746e /* ntfs3 */, ISOFS_SUPER_MAGIC, UDF_SUPER_MAGIC,   0x4244 /* hfs */,
    0x482b /* hfs+ */,      XFS_SUPER_MAGIC,   F2FS_SUPER_MAGIC};

struct Identite {
  std::uint64_t inode = 0, systeme = 0;
  bool sure = false;  // no other disk can show it
};

std::optional<Identite> identite(int fd) {
  struct stat s;
  struct statvfs v;
  struct statfs f;
  if (::fstat(fd, &s) != 0 || ::fstatvfs(fd, &v) != 0 || ::fstatfs(fd, &f) != 0) return std::nullopt;
  const auto type = static_cast<std::uint64_t>(f.f_type);
  const bool type_sur = std::find(kSansIdentiteSure.begin(), kSansIdentiteSure.end(), type) == kSansIdentiteSure.end();
  const auto systeme = static_cast<std::uint64_t>(v.f_fsid);
  return Identite{static_cast<std::uint64_t>(s.st_ino), systeme, systeme != 0 && type_sur};
}

std::optional<std::filesystem::path> chemin_reel(const std::filesystem::path& chemin) {
  const std::unique_ptr<char, decltype(&std::free)> reel(::realpath(chemin.c_str(), nullptr), &std::free);
  if (!reel) return std::nullopt;
  return std::filesystem::path(reel.get());
}

std::string empreinte_de(const std::filesystem::path& chemin) { return contenu_de(chemin.native()).empreinte; }

// The digests of the folder's real path, from the root and from the data folder's real path.
std::optional<std::pair<std::string, std::string>> chemins(const std::filesystem::path& donnees,
                                                           const std::string& relatif) {
  const std::optional<std::filesystem::path> reel = chemin_reel(donnees / relatif), base = chemin_reel(donnees);
  if (!reel || !base) return std::nullopt;
  return std::pair(empreinte_de(*reel), empreinte_de(reel->lexically_relative(*base)));
}

}  // namespace

std::optional<NoteDossier> noter_dossier(const std::filesystem::path& donnees, const std::string& relatif, int fd) {
  const std::optional<Identite> id = identite(fd);
  const auto c = chemins(donnees, relatif);
  if (!id || !c) return std::nullopt;
  return NoteDossier{c->first, c->second, id->inode, id->systeme};
}

Reconnaissance reconnaitre(const std::filesystem::path& donnees, const std::string& relatif, int fd,
                           const NoteDossier& note) {
  const std::optional<Identite> id = identite(fd);
  if (id && id->sure && id->inode == note.inode && id->systeme == note.systeme) return Reconnaissance::Meme;
  const auto c = chemins(donnees, relatif);
  if (id && c && c->first != note.chemin && c->second != note.relatif) return Reconnaissance::Choisi;
  if (id && c && id->sure && id->systeme != note.systeme && c->first == note.chemin) return Reconnaissance::Autre;
  return Reconnaissance::Douteux;
}

}  // namespace commun
