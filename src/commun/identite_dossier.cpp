// A folder's real path and identity, noted and recognised.
#include "commun/identite_dossier.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdlib>
#include <memory>

#include "commun/intention.h"

namespace commun {

namespace {

struct Identite {
  std::uint64_t inode = 0, systeme = 0;
};

std::optional<Identite> identite(int fd) {
  struct stat s;
  struct statvfs v;
  if (::fstat(fd, &s) != 0 || ::fstatvfs(fd, &v) != 0) return std::nullopt;
  return Identite{static_cast<std::uint64_t>(s.st_ino), static_cast<std::uint64_t>(v.f_fsid)};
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
  if (id && id->inode == note.inode && id->systeme == note.systeme) return Reconnaissance::Meme;
  const auto c = chemins(donnees, relatif);
  if (id && c && c->first != note.chemin && c->second != note.relatif) return Reconnaissance::Choisi;
  return Reconnaissance::Douteux;
}

}  // namespace commun
