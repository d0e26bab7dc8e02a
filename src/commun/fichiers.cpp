// Safe writing, private folders, non-replacing moves, free names, whole-file reading and
// path-component checks, on the POSIX calls.
#include "commun/fichiers.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "commun/descripteur.h"
#include "commun/texte.h"

namespace commun {

namespace {

int ecrire_tout(int fd, std::string_view contenu) {
  while (!contenu.empty()) {
    const ssize_t n = ::write(fd, contenu.data(), contenu.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    contenu.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int synchroniser(const std::filesystem::path& dossier) {
  Descripteur d(::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!d.ouvert()) return errno;
  if (::fsync(d.fd()) != 0) return errno;
  return d.fermer();
}

// The errno of a move that never replaces (0 on success), each name relative to its folder's
// descriptor (AT_FDCWD: to the working folder).
int deplacer(int dossier_source, const char* source, int dossier_destination, const char* destination) {
  if (::renameat2(dossier_source, source, dossier_destination, destination, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without non-replacing renames: a new link fails when the name is taken.
  if (::linkat(dossier_source, source, dossier_destination, destination, 0) == 0)
    return ::unlinkat(dossier_source, source, 0) == 0 ? 0 : errno;
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // Nor hard links: the name looked at, then a plain rename (see the header).
  struct stat etat;
  if (::fstatat(dossier_destination, destination, &etat, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::renameat(dossier_source, source, dossier_destination, destination) == 0 ? 0 : errno;
}

// The mount that holds the folder `chemin` (links followed), or its file system when the kernel
// does not tell mounts; none when it cannot be reached.
std::optional<std::uint64_t> montage(const std::filesystem::path& chemin) {
  struct statx s {};
  if (::statx(AT_FDCWD, chemin.c_str(), 0, STATX_MNT_ID, &s) != 0) return std::nullopt;
  if (s.stx_mask & STATX_MNT_ID) return s.stx_mnt_id;
  return (std::uint64_t{s.stx_dev_major} << 32) | s.stx_dev_minor;
}

int deplacer(const std::filesystem::path& source, const std::filesystem::path& destination) {
  return deplacer(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str());
}

// Whether `s` is a plain file that no other name shares: the only thing a temporary file may
// be written into.
bool fichier_a_soi(const struct stat& s) { return S_ISREG(s.st_mode) && s.st_nlink == 1; }

// Opens `chemin` as a temporary file of its own, emptied, without ever waiting (a FIFO would
// wait for a reader) nor writing into a second name of another file: such a name, or any other
// that holds no content of its own (a FIFO, a socket), is removed first. A link there is never
// followed and fails with ELOOP, a folder with EISDIR. The errno of the failure, else 0.
int ouvrir_temporaire(const std::filesystem::path& chemin, Descripteur& f) {
  constexpr int drapeaux = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (int essai = 0; essai < 3; ++essai) {
    struct stat s;
    if (::lstat(chemin.c_str(), &s) == 0 && !fichier_a_soi(s)) {
      if (S_ISDIR(s.st_mode)) return EISDIR;
      if (S_ISLNK(s.st_mode)) return ELOOP;
      if (::unlink(chemin.c_str()) != 0 && errno != ENOENT) return errno;
    }
    f.remplacer(::open(chemin.c_str(), drapeaux, 0600));
    if (!f.ouvert()) {
      if (errno == ENXIO) continue;  // a FIFO or a socket came between the look and the opening
      return errno;
    }
    if (::fstat(f.fd(), &s) != 0) return errno;
    if (!fichier_a_soi(s)) continue;
    if (::ftruncate(f.fd(), 0) != 0) return errno;
    return 0;
  }
  return EEXIST;
}

std::string nom_numero(std::string_view debut, std::string_view fin, int numero) {
  std::string nom(debut);
  if (numero > 1) nom += "-" + std::to_string(numero);
  nom += fin;
  return nom;
}

constexpr int numeros_essayes = 100000;

}  // namespace

EchecFichier creer_dossiers(const std::filesystem::path& dossier) {
  std::filesystem::path partiel;
  for (const auto& composant : dossier) {
    partiel /= composant;
    if (composant.empty() || composant == "/") continue;
    if (::mkdir(partiel.c_str(), 0700) == 0) continue;
    const int numero = errno;
    if (numero != EEXIST) return message_systeme(numero);
    struct stat etat;
    if (::stat(partiel.c_str(), &etat) != 0) return message_systeme(errno);
    if (!S_ISDIR(etat.st_mode)) return message_systeme(ENOTDIR);
  }
  return std::nullopt;
}

EchecFichier creer_dossier_prive(const std::filesystem::path& dossier) {
  if (auto echec = creer_dossiers(dossier)) return echec;
  Descripteur d(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!d.ouvert()) return message_systeme(errno);
  struct stat etat;
  if (::fstat(d.fd(), &etat) != 0) return message_systeme(errno);
  if (etat.st_uid != ::geteuid() || (etat.st_mode & 077) == 0) return std::nullopt;
  if (::fchmod(d.fd(), etat.st_mode & 0700) != 0) return message_systeme(errno);
  return std::nullopt;
}

EchecFichier ecrire_temporaire(const std::filesystem::path& chemin, std::string_view contenu) {
  std::filesystem::path temporaire = chemin;
  temporaire += ".nouveau";
  Descripteur f;
  if (const int e = ouvrir_temporaire(temporaire, f)) return message_systeme(e);
  if (const int e = ecrire_tout(f.fd(), contenu)) return message_systeme(e);
  if (::fsync(f.fd()) != 0) return message_systeme(errno);
  if (const int e = f.fermer()) return message_systeme(e);
  return std::nullopt;
}

int ouvrir_dossier(const std::filesystem::path& dossier, std::string_view relatif, Descripteur& d) {
  d.remplacer(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (std::size_t debut = 0; d.ouvert() && debut < relatif.size();) {
    const std::size_t fin = std::min(relatif.find('/', debut), relatif.size());
    const std::string composant(relatif.substr(debut, fin - debut));
    d.remplacer(::openat(d.fd(), composant.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    debut = fin + 1;
  }
  return d.ouvert() ? 0 : errno;
}

EchecFichier synchroniser_dossier(const std::filesystem::path& dossier) {
  if (const int e = synchroniser(dossier)) return message_systeme(e);
  return std::nullopt;
}

EchecFichier ecrire_sur(const std::filesystem::path& chemin, std::string_view contenu) {
  if (auto echec = ecrire_temporaire(chemin, contenu)) return echec;
  std::filesystem::path temporaire = chemin;
  temporaire += ".nouveau";
  if (::rename(temporaire.c_str(), chemin.c_str()) != 0) return message_systeme(errno);
  return synchroniser_dossier(chemin.parent_path());
}

bool sur_deux_disques(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::optional<std::uint64_t> ma = montage(a), mb = montage(b);
  return ma && mb && *ma != *mb;
}

EchecFichier deplacer_sans_remplacer(const std::filesystem::path& source, const std::filesystem::path& destination) {
  if (const int e = deplacer(source, destination)) return message_systeme(e);
  return std::nullopt;
}

EchecFichier deplacer_sans_remplacer(int dossier_source, const std::string& source, int dossier_destination,
                                     const std::string& destination) {
  if (const int e = deplacer(dossier_source, source.c_str(), dossier_destination, destination.c_str()))
    return message_systeme(e);
  return std::nullopt;
}

std::filesystem::path nom_libre(const std::filesystem::path& dossier, std::string_view debut, std::string_view fin) {
  for (int numero = 1;; ++numero) {
    const auto chemin = dossier / nom_numero(debut, fin, numero);
    struct stat etat;
    if ((::lstat(chemin.c_str(), &etat) != 0 && errno == ENOENT) || numero == numeros_essayes) return chemin;
  }
}

MiseDeCote mettre_de_cote(const std::filesystem::path& source, const std::filesystem::path& dossier,
                          std::string_view debut, std::string_view fin) {
  for (int numero = 1; numero <= numeros_essayes; ++numero) {
    auto chemin = dossier / nom_numero(debut, fin, numero);
    const int e = deplacer(source, chemin);
    if (e == 0) return MiseDeCote{std::move(chemin), std::nullopt};
    if (e != EEXIST) return MiseDeCote{{}, message_systeme(e)};
  }
  return MiseDeCote{{}, message_systeme(EEXIST)};
}

void copier_du_jour(const std::filesystem::path& copies, const std::filesystem::path& chemin, std::string_view date) {
  try {
    struct stat etat;
    if (!chemin.has_stem() || !chemin.has_extension()) return;
    if (::stat(chemin.c_str(), &etat) != 0 || !S_ISREG(etat.st_mode)) return;
    const std::filesystem::path copie =
        copies / (chemin.stem().string() + "-" + std::string(date) + chemin.extension().string());
    if (::lstat(copie.c_str(), &etat) == 0) return;
    if (creer_dossiers(copies)) return;
    std::filesystem::path temporaire = copie;
    temporaire += ".copie";
    const FichierLu lu = lire_fichier(chemin);
    if (lu.etat != FichierLu::Etat::Lu) return;
    std::error_code erreur;
    std::filesystem::remove(temporaire, erreur);
    if (ecrire_sur(temporaire, lu.octets)) return;
    deplacer_sans_remplacer(temporaire, copie);
  } catch (const std::exception&) {
    // A copy that cannot be made never stops the write that asked for it.
  }
}

FichierLu lire_fichier(const std::filesystem::path& chemin, std::size_t limite) {
  FichierLu lu;
  Descripteur f(::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!f.ouvert()) {
    if (errno == ENOENT) return lu;
    lu.etat = FichierLu::Etat::Illisible;
    lu.numero = errno;
    lu.erreur = message_systeme(lu.numero);
    return lu;
  }
  char tampon[65536];
  for (;;) {
    const std::size_t reste = limite - std::min(limite, lu.octets.size());
    const ssize_t n = ::read(f.fd(), tampon, std::min(sizeof tampon, reste + 1));
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    const int numero = n < 0 ? errno : EFBIG;
    if (n < 0 || static_cast<std::size_t>(n) > reste) {
      lu.etat = FichierLu::Etat::Illisible;
      lu.numero = numero;
      lu.erreur = message_systeme(numero);
      lu.octets.clear();
      return lu;
    }
    lu.octets.append(tampon, static_cast<std::size_t>(n));
  }
  lu.etat = FichierLu::Etat::Lu;
  return lu;
}

FichierLu lire_fichier(const std::filesystem::path& chemin) {
  return lire_fichier(chemin, std::numeric_limits<std::size_t>::max() - 1);
}

bool composant_sur(std::string_view nom) {
  if (nom.empty() || nom == "." || nom == "..") return false;
  for (std::size_t i = 0; i < nom.size();) {
    const auto lu = decoder_utf8(nom, i);
    const char32_t p = lu ? lu->point : static_cast<unsigned char>(nom[i]);
    if (p == '/' || p == '\\' || p < 0x20 || p == 0x7F || (lu && p >= 0x80 && p <= 0x9F)) return false;
    i += lu ? lu->longueur : 1;
  }
  return true;
}

}  // namespace commun
