// A disk that fails on demand, for the tests: a folder passed through FUSE, every call made on
// it as asked, unless a line of the control file (read again at each call) says that this call
// on this path fails with that errno. Usage: disque_en_panne <backing folder> <mount point> <control file>
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Control file lines: `<operation> <errno number> <path relative to the root>` ("" or "." for the
// root; the rest of the line, spaces included, is the path). The operations:
//   ouvrir_dossier  the folder cannot be opened (opendir), nor listed if already open, and nothing
//                   in it can be looked up: an openat(O_DIRECTORY) of it, or a walk into it, fails;
//                   its own attributes still answer, as a folder whose blocks cannot be read
//   lire            reads of that file fail (its open succeeds)
//   ouvrir          opens of that file fail (creating it too)
//   renommer        renames whose source or target is that path fail
//   creer_dossier   mkdir of that path fails
//   etat            getattr of that path fails (so does every lookup of it)
// Keep the control file outside the mount point: the disk reads it itself.

namespace fs = std::filesystem;

namespace {

int g_fond = -1;         // the backing folder, opened before the mount (it may be the mount point)
std::string g_controle;  // the control file, absolute

struct Panne {
  std::string operation;
  int erreur = 0;
  std::string chemin;  // normalised: "a/b", "." for the root
};

// An open file or folder: its descriptor on the backing folder (and the listing of a folder).
struct Poignee {
  int fd = -1;
  DIR* dossier = nullptr;
};

Poignee* poignee(const fuse_file_info* fi) { return reinterpret_cast<Poignee*>(fi->fh); }

// A path given by FUSE ("/a/b", "/") as relative to the backing folder ("a/b", ".").
std::string relatif(const char* chemin) {
  std::string_view c = chemin;
  while (c.starts_with('/')) c.remove_prefix(1);
  return c.empty() ? std::string(".") : std::string(c);
}

// A path of the control file in the same form: no leading "./" or "/", no trailing "/".
std::string normaliser(std::string_view c) {
  if (c == "\"\"") return ".";
  while (c.starts_with("./") || c.starts_with('/')) c.remove_prefix(c.starts_with('/') ? 1 : 2);
  while (c.size() > 1 && c.ends_with('/')) c.remove_suffix(1);
  return c.empty() || c == "." ? std::string(".") : std::string(c);
}

// One line of the control file, false when it says nothing.
bool lire_ligne(std::string ligne, Panne& p) {
  while (!ligne.empty() && (ligne.back() == '\r' || ligne.back() == '\n')) ligne.pop_back();
  std::istringstream flux(ligne);
  if (!(flux >> p.operation >> p.erreur) || p.operation.starts_with('#') || p.erreur <= 0) return false;
  std::string reste;
  std::getline(flux, reste);
  p.chemin = normaliser(reste.empty() ? std::string_view() : std::string_view(reste).substr(1));
  return true;
}

// The faults the control file holds now (none when it is missing).
std::vector<Panne> pannes() {
  std::vector<Panne> liste;
  std::ifstream f(g_controle);
  for (std::string ligne; std::getline(f, ligne);) {
    Panne p;
    if (lire_ligne(ligne, p)) liste.push_back(std::move(p));
  }
  return liste;
}

// The errno of the first fault of this operation on this path, 0 when none (nor for an unknown path).
int panne(std::string_view operation, const char* chemin) {
  if (chemin == nullptr) return 0;
  const std::string c = relatif(chemin);
  for (const Panne& p : pannes())
    if (p.operation == operation && p.chemin == c) return p.erreur;
  return 0;
}

// The errno of a folder that cannot be opened and that holds this path, 0 when none.
int dans_un_dossier_en_panne(const char* chemin) {
  if (chemin == nullptr) return 0;
  const std::string c = relatif(chemin);
  if (c == ".") return 0;
  for (const Panne& p : pannes()) {
    if (p.operation != "ouvrir_dossier") continue;
    if (p.chemin == "." || (c.size() > p.chemin.size() && c.starts_with(p.chemin) && c[p.chemin.size()] == '/'))
      return p.erreur;
  }
  return 0;
}

int resultat(int r) { return r < 0 ? -errno : 0; }

void* demarrer(fuse_conn_info*, fuse_config* cfg) {
  cfg->entry_timeout = cfg->attr_timeout = cfg->negative_timeout = 0;  // every fault at once
  cfg->use_ino = 1;
  cfg->direct_io = 1;
  cfg->hard_remove = 1;  // a removed open file leaves no hidden file behind, as on a real disk
  return nullptr;
}

int etat(const char* chemin, struct stat* st, fuse_file_info* fi) {
  if (const int e = panne("etat", chemin)) return -e;
  if (const int e = dans_un_dossier_en_panne(chemin)) return -e;
  if (fi != nullptr) return resultat(::fstat(poignee(fi)->fd, st));
  return resultat(::fstatat(g_fond, relatif(chemin).c_str(), st, AT_SYMLINK_NOFOLLOW));
}

int ouvrir_dossier(const char* chemin, fuse_file_info* fi) {
  if (const int e = panne("ouvrir_dossier", chemin)) return -e;
  const int fd = ::openat(g_fond, relatif(chemin).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* dossier = ::fdopendir(fd);
  if (dossier == nullptr) {
    const int e = errno;
    ::close(fd);
    return -e;
  }
  fi->fh = reinterpret_cast<std::uint64_t>(new Poignee{fd, dossier});
  return 0;
}

// The whole listing at once (offsets of 0): FUSE keeps it and serves it in parts.
int lister(const char* chemin, void* tampon, fuse_fill_dir_t remplir, off_t, fuse_file_info* fi,
           fuse_readdir_flags) {
  if (const int e = panne("ouvrir_dossier", chemin)) return -e;
  DIR* dossier = poignee(fi)->dossier;
  ::rewinddir(dossier);
  for (;;) {
    errno = 0;
    const dirent* entree = ::readdir(dossier);
    if (entree == nullptr) return -errno;
    struct stat st {};
    st.st_ino = entree->d_ino;
    st.st_mode = static_cast<mode_t>(entree->d_type) << 12;
    if (remplir(tampon, entree->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) return 0;
  }
}

int fermer_dossier(const char*, fuse_file_info* fi) {
  Poignee* p = poignee(fi);
  ::closedir(p->dossier);
  delete p;
  return 0;
}

int synchroniser_dossier(const char*, int, fuse_file_info* fi) { return resultat(::fsync(poignee(fi)->fd)); }

int garder(int fd, fuse_file_info* fi) {
  if (fd < 0) return -errno;
  fi->fh = reinterpret_cast<std::uint64_t>(new Poignee{fd, nullptr});
  return 0;
}

int ouvrir(const char* chemin, fuse_file_info* fi) {
  if (const int e = panne("ouvrir", chemin)) return -e;
  return garder(::openat(g_fond, relatif(chemin).c_str(), fi->flags | O_CLOEXEC), fi);
}

int creer(const char* chemin, mode_t mode, fuse_file_info* fi) {
  if (const int e = panne("ouvrir", chemin)) return -e;
  return garder(::openat(g_fond, relatif(chemin).c_str(), fi->flags | O_CREAT | O_CLOEXEC, mode), fi);
}

int lire(const char* chemin, char* tampon, size_t taille, off_t position, fuse_file_info* fi) {
  if (const int e = panne("lire", chemin)) return -e;
  const ssize_t n = ::pread(poignee(fi)->fd, tampon, taille, position);
  return n < 0 ? -errno : static_cast<int>(n);
}

int ecrire(const char*, const char* donnees, size_t taille, off_t position, fuse_file_info* fi) {
  const ssize_t n = ::pwrite(poignee(fi)->fd, donnees, taille, position);
  return n < 0 ? -errno : static_cast<int>(n);
}

int fermer(const char*, fuse_file_info* fi) {
  Poignee* p = poignee(fi);
  ::close(p->fd);
  delete p;
  return 0;
}

int synchroniser(const char*, int donnees_seules, fuse_file_info* fi) {
  const int fd = poignee(fi)->fd;
  return resultat(donnees_seules ? ::fdatasync(fd) : ::fsync(fd));
}

int tronquer(const char* chemin, off_t taille, fuse_file_info* fi) {
  if (fi != nullptr) return resultat(::ftruncate(poignee(fi)->fd, taille));
  const int fd = ::openat(g_fond, relatif(chemin).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  const int r = resultat(::ftruncate(fd, taille));
  ::close(fd);
  return r;
}

int supprimer(const char* chemin) { return resultat(::unlinkat(g_fond, relatif(chemin).c_str(), 0)); }

int supprimer_dossier(const char* chemin) {
  return resultat(::unlinkat(g_fond, relatif(chemin).c_str(), AT_REMOVEDIR));
}

int creer_dossier(const char* chemin, mode_t mode) {
  if (const int e = panne("creer_dossier", chemin)) return -e;
  return resultat(::mkdirat(g_fond, relatif(chemin).c_str(), mode));
}

// Plain, or without replacing (RENAME_NOREPLACE); exchanges and whiteouts are refused.
int renommer(const char* de, const char* vers, unsigned int drapeaux) {
  if ((drapeaux & ~static_cast<unsigned int>(RENAME_NOREPLACE)) != 0) return -EINVAL;
  if (const int e = panne("renommer", de)) return -e;
  if (const int e = panne("renommer", vers)) return -e;
  const std::string a = relatif(de), b = relatif(vers);
  if (drapeaux != 0) return resultat(::renameat2(g_fond, a.c_str(), g_fond, b.c_str(), RENAME_NOREPLACE));
  return resultat(::renameat(g_fond, a.c_str(), g_fond, b.c_str()));
}

int lier(const char* de, const char* vers) {
  return resultat(::linkat(g_fond, relatif(de).c_str(), g_fond, relatif(vers).c_str(), 0));
}

int lien_symbolique(const char* cible, const char* lien) {
  return resultat(::symlinkat(cible, g_fond, relatif(lien).c_str()));
}

int lire_lien(const char* chemin, char* tampon, size_t taille) {
  if (taille == 0) return -EINVAL;
  const ssize_t n = ::readlinkat(g_fond, relatif(chemin).c_str(), tampon, taille - 1);
  if (n < 0) return -errno;
  tampon[n] = '\0';
  return 0;
}

int changer_mode(const char* chemin, mode_t mode, fuse_file_info* fi) {
  if (fi != nullptr) return resultat(::fchmod(poignee(fi)->fd, mode));
  return resultat(::fchmodat(g_fond, relatif(chemin).c_str(), mode, 0));
}

int changer_proprietaire(const char* chemin, uid_t uid, gid_t gid, fuse_file_info* fi) {
  if (fi != nullptr) return resultat(::fchown(poignee(fi)->fd, uid, gid));
  return resultat(::fchownat(g_fond, relatif(chemin).c_str(), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int changer_dates(const char* chemin, const struct timespec dates[2], fuse_file_info* fi) {
  if (fi != nullptr) return resultat(::futimens(poignee(fi)->fd, dates));
  return resultat(::utimensat(g_fond, relatif(chemin).c_str(), dates, AT_SYMLINK_NOFOLLOW));
}

int etat_disque(const char*, struct statvfs* st) { return resultat(::fstatvfs(g_fond, st)); }

fuse_operations operations() {
  fuse_operations o{};
  o.init = demarrer;
  o.getattr = etat;
  o.opendir = ouvrir_dossier;
  o.readdir = lister;
  o.releasedir = fermer_dossier;
  o.fsyncdir = synchroniser_dossier;
  o.open = ouvrir;
  o.create = creer;
  o.read = lire;
  o.write = ecrire;
  o.release = fermer;
  o.fsync = synchroniser;
  o.truncate = tronquer;
  o.unlink = supprimer;
  o.rmdir = supprimer_dossier;
  o.mkdir = creer_dossier;
  o.rename = renommer;
  o.link = lier;
  o.symlink = lien_symbolique;
  o.readlink = lire_lien;
  o.chmod = changer_mode;
  o.chown = changer_proprietaire;
  o.utimens = changer_dates;
  o.statfs = etat_disque;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <backing folder> <mount point> <control file>\n", argv[0]);
    return 2;
  }
  g_fond = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_fond < 0) {
    std::fprintf(stderr, "%s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  g_controle = fs::absolute(argv[3]).string();
  ::umask(0);  // the modes asked already had the caller's umask applied
  // In the foreground, single-threaded; SIGTERM (or an unmount) ends it.
  std::vector<std::string> arguments = {argv[0], "-f", "-s", "-o", "fsname=disque_en_panne,subtype=disque_en_panne",
                                        argv[2]};
  std::vector<char*> args;
  for (std::string& a : arguments) args.push_back(a.data());
  args.push_back(nullptr);
  const fuse_operations ops = operations();
  return fuse_main(static_cast<int>(arguments.size()), args.data(), &ops, nullptr);
}
