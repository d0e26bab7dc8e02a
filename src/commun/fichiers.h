// Files of the data folder: safe writing (temporary file, flushed, moved over the old one),
// folders created private, moves that never replace anything, free names for files set
// aside, whole-file reading, and the check of names that become part of a path.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commun/message_systeme.h"

namespace commun {

class Descripteur;

// The outcome of a file operation: nothing when it succeeded, else the system's message
// for the failure (`message_systeme`).
using EchecFichier = std::optional<std::string>;

// Creates the folder and every missing folder above it, each with mode 0700. A folder that
// already exists is no failure; something else in its place is.
EchecFichier creer_dossiers(const std::filesystem::path& dossier);

// As `creer_dossiers`, then the last folder, when it belongs to this user, loses every right
// of the group and the others (another program may have made it first, or wider).
EchecFichier creer_dossier_prive(const std::filesystem::path& dossier);

// Writes `contenu` to "<chemin>.nouveau" (created mode 0600, or emptied first) and flushes it
// to the disk; `chemin` itself is not touched. The temporary file is only ever a plain file of
// its own: a FIFO or a second name of a file elsewhere in its place loses that name first, so
// the write never waits and never writes anywhere else; a link (never followed) or a folder in
// its place fails the write.
EchecFichier ecrire_temporaire(const std::filesystem::path& chemin, std::string_view contenu);

// Opens into `d` the folder `relatif` ("/"-separated, empty for `dossier` itself), from `dossier`
// one component at a time, each link followed: 0, or the errno of the failure with `d` closed
// (ENOENT: a folder missing or a link to nothing; ENOTDIR: a file on the way).
int ouvrir_dossier(const std::filesystem::path& dossier, std::string_view relatif, Descripteur& d);

// Flushes a folder's entries (names made, moved or removed) to the disk.
EchecFichier synchroniser_dossier(const std::filesystem::path& dossier);

// As `ecrire_temporaire`, then moves the temporary file over `chemin` and flushes the folder. On a failure `chemin` is left
// as it was; whatever was written of the temporary file stays.
EchecFichier ecrire_sur(const std::filesystem::path& chemin, std::string_view contenu);

// Whether the folders `a` and `b` (links followed) lie on two file systems, or two mounts of
// one: no rename moves a file from one to the other (EXDEV). False when either cannot be reached
// (the move then fails on its own).
bool sur_deux_disques(const std::filesystem::path& a, const std::filesystem::path& b);

// Moves `source` to `destination` only if nothing has that name: never replaces anything. On a
// file system that has neither non-replacing renames nor hard links (FAT through FUSE), the name
// is looked at and then a plain rename made: the callers keep every other writer of the folder
// away meanwhile (acts and evenings change under the program's file-edit lock).
EchecFichier deplacer_sans_remplacer(const std::filesystem::path& source, const std::filesystem::path& destination);
// The same with each name inside the folder open as `dossier_…` (a descriptor).
EchecFichier deplacer_sans_remplacer(int dossier_source, const std::string& source, int dossier_destination,
                                     const std::string& destination);

// The first name not taken in `dossier` among "<debut><fin>", "<debut>-2<fin>",
// "<debut>-3<fin>"… (as in "donnees.illisible-1797206400.json", then
// "donnees.illisible-1797206400-2.json").
std::filesystem::path nom_libre(const std::filesystem::path& dossier, std::string_view debut, std::string_view fin);

// Moves `source` into `dossier` under the first free name of the form above, without any
// window in which another file of that name could be replaced.
struct MiseDeCote {
  std::filesystem::path chemin;  // the name it now has, on success
  EchecFichier echec;
};
MiseDeCote mettre_de_cote(const std::filesystem::path& source, const std::filesystem::path& dossier,
                          std::string_view debut, std::string_view fin);

// Keeps "<copies>/<stem>-<date><extension>" of the regular file `chemin` before its first
// replacement of the day (`date` as YYYY-MM-DD): copied to that name followed by ".copie",
// then moved to it without replacing anything. Never fails: any problem leaves things as
// they are, and the write that asked for it goes on.
void copier_du_jour(const std::filesystem::path& copies, const std::filesystem::path& chemin, std::string_view date);

// A whole file read as bytes. Opening never waits (a FIFO in a file's place reads as empty).
struct FichierLu {
  enum class Etat { Lu, Absent, Illisible };
  Etat etat = Etat::Absent;
  std::string octets;   // when Lu
  std::string erreur;   // the system's message, when Illisible
  int numero = 0;       // and its errno
};
FichierLu lire_fichier(const std::filesystem::path& chemin);
// The same for a file that must not be longer than `limite` bytes: a longer one is Illisible
// (EFBIG's message) after reading at most `limite` + 1 bytes of it.
FichierLu lire_fichier(const std::filesystem::path& chemin, std::size_t limite);

// True when an id or name may become one component of a path: not empty, not "." or "..",
// and without '/', '\\', NUL or any control character.
bool composant_sur(std::string_view nom);

}  // namespace commun
