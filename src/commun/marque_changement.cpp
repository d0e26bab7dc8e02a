// The marks of a change under way, beside its files.
#include "commun/marque_changement.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "commun/descripteur.h"
#include "commun/hexadecimal.h"
#include "commun/intention.h"

namespace commun {

namespace {

// Puts an empty file of one shared name in each folder that a list of moves touches, looks for it
// in an open folder, and takes it away again. The folders are worked out afresh from the moves
// each time, so removal needs the same moves and the same mark as the writing did. Placing is all
// or nothing as far as the folders already marked go, while removal ignores failures.
constexpr std::string_view kDebutMarque = ".changement-";

// Writes the empty mark into the folder `relatif` and flushes it; 0 or the errno.
int poser_marque(const std::filesystem::path& dossier, const std::string& relatif, const std::string& nom) {
  Descripteur d;
  if (const int e = ouvrir_dossier(dossier, relatif, d)) return e;
  // O_EXCL refuses a name that already exists, so success means this call created the file.
  Descripteur f(::openat(d.fd(), nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!f.ouvert()) return errno;
  if (::fsync(f.fd()) != 0) return errno;
  return f.fermer();
}

void retirer_marque(const std::filesystem::path& dossier, const std::string& relatif, const std::string& nom) {
  Descripteur d;
  // A folder that cannot be opened is passed over, and the result of unlinkat is not reported.
  if (ouvrir_dossier(dossier, relatif, d) == 0) ::unlinkat(d.fd(), nom.c_str(), 0);
}

}  // namespace

std::string nouvelle_marque() {
  unsigned char octets[16];
  // Sixteen random bytes give the 32 hexadecimal digits.
  randombytes_buf(octets, sizeof octets);
  return en_hexadecimal(octets, sizeof octets);
}

std::string nom_de_marque(std::string_view marque) { return std::string(kDebutMarque) + std::string(marque); }

std::set<std::string> dossiers_marques(const std::vector<Mouvement>& mouvements) {
  std::set<std::string> dossiers;
  // The set merges repeats: a move within one folder yields a single entry. Without that, the
  // second exclusive creation there would fail with EEXIST.
  for (const Mouvement& m : mouvements) dossiers.insert({dossier_d_appartenance(m.de), dossier_d_appartenance(m.vers)});
  return dossiers;
}

EchecFichier poser_marques(const std::filesystem::path& dossier, const std::vector<Mouvement>& mouvements,
                           std::string_view marque) {
  const std::string nom = nom_de_marque(marque);
  std::vector<std::string> posees;
  for (const std::string& d : dossiers_marques(mouvements)) {
    if (const int e = poser_marque(dossier, d, nom)) {
      // Undoes the folders marked before this one, so that a refused change does not leave their
      // marks behind.
      for (const std::string& p : posees) retirer_marque(dossier, p, nom);
      return message_systeme(e);
    }
    posees.push_back(d);
  }
  return std::nullopt;
}

void retirer_marques(const std::filesystem::path& dossier, const std::vector<Mouvement>& mouvements,
                     std::string_view marque) {
  const std::string nom = nom_de_marque(marque);
  for (const std::string& d : dossiers_marques(mouvements)) retirer_marque(dossier, d, nom);
}

int chercher_marque(int fd, std::string_view marque) {
  struct stat s;
  // A symbolic link of that name is examined itself, not followed.
  return ::fstatat(fd, nom_de_marque(marque).c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

}  // namespace commun
