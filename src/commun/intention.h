// The intent record of a change of several files: the moves to make, in order, with paths
// relative to the data folder. Its text (our own small JSON), its strict reading (a record found
// at start is outside input: every path names a file directly in `actes`, `soirees` or their
// `corbeille` folders, and a move that replaces may only put "<name>.nouveau" over "<name>"),
// and the moves themselves, made so that running them again after a crash skips what was
// already done, and so that no record can lose a file. The four folders may be links (a user
// who moved them to another disk): they are followed. A record also says what each move's files
// held when the change was planned, so that one whose files changed since is never carried
// through over them, and which folders it worked in (`NoteDossier`), so that one that can no
// longer finish is told from one whose disk is absent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commun/entree_changement.h"
#include "commun/identite_dossier.h"

namespace commun {

struct Mouvement {
  Mouvement() = default;
  Mouvement(std::string de_, std::string vers_, bool remplacer_ = false, unsigned lot_ = 0, bool essentiel_ = true)
      : de(std::move(de_)), vers(std::move(vers_)), remplacer(remplacer_), lot(lot_), essentiel(essentiel_) {}

  std::string de;    // relative to the data folder
  std::string vers;  // relative to the data folder
  // True: "<vers>.nouveau" (= `de`) replaces `vers`. False: `de` goes to `vers`, which must be
  // free (a move that never replaces anything, as into a trash).
  bool remplacer = false;
  // Written and read for the versions that stood moves apart: moves of one lot together, and
  // only an essential move's failure stopping those after it. Every move of a record now stands
  // with all the others (`faire_mouvements`); a change writes 0 and true.
  unsigned lot = 0;
  bool essentiel = true;
  // What the source held when the change was planned (a replacing move: the new content), and,
  // for a replacing move, what its target held; none where the record does not say (a record
  // of an earlier version).
  std::optional<Contenu> source;
  std::optional<Contenu> cible;
  bool operator==(const Mouvement&) const = default;
};

// The id of the act or evening whose file a record names by `nom` (a bare file name): the name
// without ".nouveau", then without ".json" or ".blocs"; nothing when it is no such file's name.
std::optional<std::string> id_du_fichier(std::string nom);

// The folder of a path of a record ("actes/corbeille" for "actes/corbeille/a.json"), and the
// folder the path belongs to, a trash counting as the folder holding it ("actes").
std::string dossier_du_chemin(const std::string& relatif);
std::string dossier_d_appartenance(const std::string& relatif);

// The longest record read: one the program writes stays far below it (an evening of 300
// pieces trashed with their acts is about 600 moves); a longer file is refused unread.
inline constexpr std::size_t kTailleMaximaleIntention = 1024 * 1024;

// A record: its moves, in order, which folder each folder they use ("actes",
// "actes/corbeille"…) was when the change was planned, and the mark it left beside its files
// (`marque_changement.h`); a record of an earlier version notes no folder, and one before marks
// none.
struct Intention {
  std::vector<Mouvement> mouvements;
  std::map<std::string, NoteDossier> dossiers;
  std::string marque;  // empty: none
  bool operator==(const Intention&) const = default;
};

// The record's text: {"format": 1, "mouvements": [...], "dossiers": {...}, "marque": "..."},
// "dossiers" only when it notes a folder, "marque" only when it has one.
std::string texte_intention(const Intention& intention);
std::string texte_intention(const std::vector<Mouvement>& mouvements);

// The record, or nothing when the text is not a record (at most `kTailleMaximaleIntention`
// bytes, nested at most as deep as the JSON reader allows) whose every path is
// "<folder>/<name>", the folder one of "actes", "actes/corbeille", "soirees",
// "soirees/corbeille" and the name a safe component (no "." or "..", no separator). A move may
// say what its files held ("source": an object of "taille" and "empreinte"; "cible", on a
// replacing move only: such an object, or null for no file); anything else there refuses it.
// "dossiers", when there, is an object whose keys are among those four folders, each once, and
// whose values are objects of "chemin" and "relatif" (32 lowercase hexadecimal digits each),
// "inode" and "systeme" (whole numbers); anything else there refuses the record. "marque", when
// there, is 32 lowercase hexadecimal digits.
std::optional<Intention> lire_intention(std::string_view texte);

// Which folder each folder the moves use is now (links followed), for the record written as
// they are planned; a folder that cannot be reached is not noted.
std::map<std::string, NoteDossier> noter_dossiers(const std::filesystem::path& dossier,
                                                  const std::vector<Mouvement>& mouvements);

// What the file at `relatif` (relative to the data folder, its folders' links followed, never the
// name itself) holds now: a content, one not `present` when there is no such name, nothing when it
// cannot be read (something other than a regular file, a folder missing on the way, a failure).
std::optional<Contenu> contenu_actuel(const std::filesystem::path& dossier, const std::string& relatif);

// Whether the moves not made yet find their files as the record says they were when the change
// was planned (a move whose source is gone was made, or waits: not looked at).
struct VerificationContenus {
  enum class Sorte {
    Inchanges,
    Changes,    // one of them changed since: the change must not land over what was done after it
    Illisible,  // one could not be read (an I/O error, a permission…): `indice`, `cause`
  };
  Sorte sorte = Sorte::Inchanges;
  std::size_t indice = 0;  // the move whose file could not be read
  std::string cause;       // the system's message
};
// Reads the files the moves name (`lus`, when given, spares those read before and unchanged
// since); the caller has seen that their folders are there (`Atteints`). A file that cannot be
// read is not a file that changed.
VerificationContenus verifier_contenus(const std::filesystem::path& dossier, const std::vector<Mouvement>& mouvements,
                                       ContenusLus* lus = nullptr);

// The first move not made: its place in the list, the system's message, and whether it failed
// because its folders could not be reached (a disk gone, a folder missing, or the empty folder of
// an absent disk: ENOENT's message) rather than because the system refused it (a read-only disk,
// an I/O error, a permission, another file system, a full disk…). `avant` tells a refusal met
// looking at the folders and files before any move was tried (a folder or a file the system
// would not open, a trash it would not make), from a move the system refused.
struct EchecMouvement {
  std::size_t indice = 0;
  std::string cause;
  bool injoignable = false;
  bool avant = false;
  bool operator==(const EchecMouvement&) const = default;
};

// How the moves went.
struct IssueMouvements {
  // The first move not made, for whatever reason: no move after it was tried, and every temporary
  // file stays (the change is made whole later, or given up).
  std::optional<EchecMouvement> echec;
  std::size_t faits = 0;  // the moves made by this call
};

// How moves are made: the first time, by the change itself (every source is there), or again
// from a record left by a crash (a move whose source is gone while its target is there was made).
enum class Passage { Premier, Reprise };

// Makes the moves in order inside `dossier`, each folder reached by following the folders'
// links, never the name moved itself. The first move that is not made stops everything after it:
// the moves of a record stand together, whatever their `lot` and `essentiel` say (those are kept
// in the record's text for the versions that read them). A move is not made when its folders
// cannot be reached, or when the system refuses it. On a replay after a crash, a move whose
// source is gone counts as made while its target is there, or when the replay already worked in
// that very folder (the folder reached is the one the change was made in); otherwise, and the
// first time always, a source gone stops the moves as a folder gone does. A
// replacing move only puts a regular file over its target (anything else fails it), and no move
// takes a folder or a link to a folder (EINVAL: its later moves could lose their folders). A
// non-replacing move (into a trash) within one folder is refused (EINVAL): a trash that is the
// folder itself would only rename the file where it is. A non-replacing move whose source and
// target are two names of one file (a link left by the
// fallback of file systems without non-replacing renames) ends by removing the source; one name
// reached twice fails the move. Flushes the folders touched, unless nothing was moved nor found
// moved (a move refused again costs no flush).
// `apres_chaque` runs after each move made (tests stop the process or take a folder away there);
// a `std::system_error` it throws fails the next move with that error, without trying it (a
// test's passing I/O error).
IssueMouvements faire_mouvements(const std::filesystem::path& dossier, const std::vector<Mouvement>& mouvements,
                                 Passage passage, const std::function<void()>& apres_chaque = {});

}  // namespace commun
