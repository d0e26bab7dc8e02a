// A name that a change of several files moves, with its folder open, and what the system's
// answers about it mean for that change. This is the one place that tells, for every step that
// looks at a change's folders and files (the change itself, its carry-through at a start or
// while the program runs, the retry of a change a disk refused), what an error means:
// ENOENT, a folder or a file that is not there (a disk unplugged, a link to nothing, a file
// gone); ENOTDIR, something other than a folder on the way, which the change can never pass;
// any other error (a permission, an I/O error, a read-only disk, no memory…) a disk that is
// there but refuses for now: the change waits for it, never gives up on it.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "commun/descripteur.h"

namespace commun {

// What an error met reaching a folder or a file means for a change.
enum class CauseErreur {
  Absent,  // ENOENT: not there (now, or for good: the caller tells)
  Barre,   // ENOTDIR: something other than a folder stands on the way, for good
  Refus,   // anything else: there, but refused for now
};
CauseErreur cause_de(int erreur);

// What a file held when a change was planned: nothing (`present` false), or its size and the
// digest of its bytes (BLAKE2b, 16 bytes, as 32 lowercase hexadecimal digits).
struct Contenu {
  bool present = false;
  std::uint64_t taille = 0;
  std::string empreinte;
  bool operator==(const Contenu&) const = default;
};

// The content of these bytes.
Contenu contenu_de(std::string_view octets);

// The contents already read of files, each with the state `stat` gave of the file then, so that
// a file that has not changed since is not read again (a change a disk refuses is looked at
// again every second). A state taken within a second of the file's last change is not trusted:
// the file system's clock may give one time to changes made in the same tick. Not thread-safe.
class ContenusLus {
 public:
  // The content read before of the file whose state is `s`, when the file is the same since.
  std::optional<Contenu> trouver(const struct stat& s) const;
  void noter(const struct stat& s, const Contenu& c);

 private:
  struct Vu {
    struct stat etat;
    Contenu contenu;
    std::int64_t lu_ns;  // when it was read, on the real-time clock
  };
  std::map<std::pair<dev_t, ino_t>, Vu> vus_;
};

// What reading a name found.
struct Lecture {
  enum class Sorte {
    Contenu,  // a regular file, read: `contenu`
    Aucun,    // no such name
    Autre,    // something other than a regular file (a folder, a link…)
    Erreur,   // the folder or the file could not be read: `erreur`
  };
  Sorte sorte = Sorte::Aucun;
  Contenu contenu;
  int erreur = 0;
};

// A name of a move with its folder open: reached from the data folder one component at a time.
// The folders the program names (`actes`, `soirees`, their `corbeille`) are followed when they
// are links, as a user who moved them elsewhere left them; the name itself never is. `erreur` is
// the errno when the folder could not be reached.
class Entree {
 public:
  Entree(const std::filesystem::path& dossier, const std::string& relatif);

  int erreur() const { return erreur_; }
  int dossier() const { return dossier_.fd(); }
  const std::string& nom() const { return nom_; }

  // The entry itself, never followed, into `s`: 0, or the errno (ENOENT: no such name).
  int etat(struct stat& s) const;
  // Whether the entry exists; nothing when that cannot be told (the system's error instead).
  std::optional<bool> existe(int* erreur = nullptr) const;
  // What the entry holds. Opening never follows a link nor waits. `lus`, when given, spares the
  // reading of a file read before and unchanged since.
  Lecture lire(ContenusLus* lus = nullptr) const;
  // Whether the entry holds `attendu` (not `present`: no such name): the size looked at first,
  // the bytes read only when it matches. Nothing when that cannot be told (the system's error
  // into `erreur`).
  std::optional<bool> tient(const Contenu& attendu, ContenusLus* lus = nullptr, int* erreur = nullptr) const;
  // Whether the entry is a folder, or a link to one.
  bool mene_a_un_dossier() const;
  // Which folder the entry lies in (its device and inode, whatever the path); none when it
  // could not be reached.
  std::optional<std::pair<dev_t, ino_t>> identite() const;
  // Whether `autre` lies in this very folder.
  bool meme_dossier_que(const Entree& autre) const;

 private:
  Descripteur dossier_;
  int erreur_ = 0;
  std::string nom_;
};

}  // namespace commun
