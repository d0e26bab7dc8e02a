// The names a change moves, what they hold, and what an error reaching them means.
#include "commun/entree_changement.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>

#include "commun/fichiers.h"
#include "commun/hexadecimal.h"
#include "commun/temps.h"

namespace commun {

namespace {

// Opens the folder of a relative name once, then answers every question about that name through
// the folder's descriptor. `etat` is the base: `existe`, `lire` and `tient` start from it, and its
// errno becomes "no such name" or an error for the caller. `lire` digests a regular file's bytes
// unless a `ContenusLus` passed in already holds them for the same file state. `tient` compares
// that result with a planned `Contenu`, such as `contenu_de` makes from bytes in memory.
constexpr std::size_t kOctetsEmpreinte = 16;
// A file's state seen less than this after its last change may hide a change made in the same
// tick of its file system's clock (FAT keeps two seconds).
constexpr std::int64_t kTickDuDisque = 2'000'000'000;

// The digest of bytes given piece by piece.
class Empreinte {
 public:
  Empreinte() { crypto_generichash_init(&etat_, nullptr, 0, kOctetsEmpreinte); }
  void ajouter(std::string_view octets) {
    crypto_generichash_update(&etat_, reinterpret_cast<const unsigned char*>(octets.data()), octets.size());
  }
  // Ends the hash: call it once, after the last `ajouter`.
  std::string finir() {
    unsigned char sortie[kOctetsEmpreinte];
    crypto_generichash_final(&etat_, sortie, sizeof sortie);
    return en_hexadecimal(sortie, sizeof sortie);
  }

 private:
  crypto_generichash_state etat_;
};

std::int64_t en_ns(const struct timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// The change time counts as well as the modification time, since a program can set the latter back
// after writing.
bool meme_fichier(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         en_ns(a.st_mtim) == en_ns(b.st_mtim) && en_ns(a.st_ctim) == en_ns(b.st_ctim);
}

// The content of the open regular file; the errno of a failed read instead.
int digerer(int fd, Contenu& c) {
  Empreinte empreinte;
  // Starts from an empty, present content; after a failed read `c` is left half filled, with no
  // digest.
  c = Contenu{true, 0, {}};
  char tampon[65536];
  for (;;) {
    const ssize_t n = ::read(fd, tampon, sizeof tampon);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    empreinte.ajouter(std::string_view(tampon, static_cast<std::size_t>(n)));
    // The size counts the bytes really read, so it matches the digest even if the file grows
    // meanwhile.
    c.taille += static_cast<std::uint64_t>(n);
  }
  c.empreinte = empreinte.finir();
  return 0;
}

Lecture erreur_de_lecture(int erreur) { return Lecture{Lecture::Sorte::Erreur, {}, erreur}; }

}  // namespace

CauseErreur cause_de(int erreur) {
  if (erreur == ENOENT) return CauseErreur::Absent;
  if (erreur == ENOTDIR) return CauseErreur::Barre;
  return CauseErreur::Refus;
}

Contenu contenu_de(std::string_view octets) {
  Empreinte empreinte;
  empreinte.ajouter(octets);
  return Contenu{true, octets.size(), empreinte.finir()};
}

std::optional<Contenu> ContenusLus::trouver(const struct stat& s) const {
  const auto vu = vus_.find({s.st_dev, s.st_ino});
  if (vu == vus_.end() || !meme_fichier(vu->second.etat, s)) return std::nullopt;
  const std::int64_t change = std::max(en_ns(s.st_mtim), en_ns(s.st_ctim));
  // With a read at 100 s, a file last changed at 98.5 s is read again, while one changed at 97 s
  // is answered from memory.
  if (change > vu->second.lu_ns - kTickDuDisque) return std::nullopt;
  return vu->second.contenu;
}

void ContenusLus::noter(const struct stat& s, const Contenu& c) {
  // One record per device and inode: a later reading replaces the earlier one.
  vus_.insert_or_assign({s.st_dev, s.st_ino}, Vu{s, c, nanosecondes_unix()});
}

Entree::Entree(const std::filesystem::path& dossier, const std::string& relatif) {
  // "actes/corbeille/a.json" gives the folder "actes/corbeille" and the name "a.json"; without a
  // slash the name lies in `dossier` itself.
  const std::size_t barre = relatif.rfind('/');
  nom_ = barre == std::string::npos ? relatif : relatif.substr(barre + 1);
  erreur_ = ouvrir_dossier(
      dossier, barre == std::string::npos ? std::string_view() : std::string_view(relatif).substr(0, barre), dossier_);
}

int Entree::etat(struct stat& s) const {
  // Never 0 without an open folder, as 0 would tell callers that `s` was filled.
  if (!dossier_.ouvert()) return erreur_ != 0 ? erreur_ : EBADF;
  return ::fstatat(dossier_.fd(), nom_.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

std::optional<bool> Entree::existe(int* erreur) const {
  struct stat s;
  const int e = etat(s);
  // A missing folder gives ENOENT too, so it also answers false.
  if (e == 0 || e == ENOENT) return e == 0;
  if (erreur != nullptr) *erreur = e;
  return std::nullopt;
}

Lecture Entree::lire(ContenusLus* lus) const {
  struct stat s;
  if (const int e = etat(s)) return e == ENOENT ? Lecture{} : erreur_de_lecture(e);
  if (!S_ISREG(s.st_mode)) return Lecture{Lecture::Sorte::Autre, {}, 0};
  if (lus != nullptr)
    if (std::optional<Contenu> deja = lus->trouver(s)) return Lecture{Lecture::Sorte::Contenu, std::move(*deja), 0};
  Descripteur f(::openat(dossier_.fd(), nom_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!f.ouvert()) return errno == ENOENT ? Lecture{} : erreur_de_lecture(errno);
  // The name may have changed hands since `etat`, so the type is checked again on the descriptor
  // that will be read.
  struct stat ouvert;
  if (::fstat(f.fd(), &ouvert) != 0) return erreur_de_lecture(errno);
  if (!S_ISREG(ouvert.st_mode)) return Lecture{Lecture::Sorte::Autre, {}, 0};
  Lecture l{Lecture::Sorte::Contenu, {}, 0};
  if (const int e = digerer(f.fd(), l.contenu)) return erreur_de_lecture(e);
  // Notes the state taken before the bytes were read: one taken afterwards could pair old bytes
  // with newer times.
  if (lus != nullptr) lus->noter(ouvert, l.contenu);
  return l;
}

std::optional<bool> Entree::tient(const Contenu& attendu, ContenusLus* lus, int* erreur) const {
  struct stat s;
  const int e = etat(s);
  if (e == ENOENT) return !attendu.present;
  if (e != 0) {
    if (erreur != nullptr) *erreur = e;
    return std::nullopt;
  }
  if (!attendu.present || !S_ISREG(s.st_mode) || static_cast<std::uint64_t>(s.st_size) != attendu.taille) return false;
  const Lecture l = lire(lus);
  if (l.sorte == Lecture::Sorte::Erreur) {
    if (erreur != nullptr) *erreur = l.erreur;
    return std::nullopt;
  }
  // The name can vanish or change type after the first look; that is a plain false, since a
  // present content was expected.
  return l.sorte == Lecture::Sorte::Contenu && l.contenu == attendu;
}

bool Entree::mene_a_un_dossier() const {
  struct stat s;
  // Flags of 0 follow a link, unlike `etat`; any failure answers false.
  return dossier_.ouvert() && ::fstatat(dossier_.fd(), nom_.c_str(), &s, 0) == 0 && S_ISDIR(s.st_mode);
}

std::optional<std::pair<dev_t, ino_t>> Entree::identite() const {
  struct stat s;
  if (!dossier_.ouvert() || ::fstat(dossier_.fd(), &s) != 0) return std::nullopt;
  return std::pair{s.st_dev, s.st_ino};
}

bool Entree::meme_dossier_que(const Entree& autre) const {
  const auto a = identite(), b = autre.identite();
  // Both must be known: two unreachable folders would otherwise compare equal.
  return a && b && *a == *b;
}

}  // namespace commun
