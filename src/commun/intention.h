// The intent record of a change of several files: the moves to make, in order, with paths
// relative to the data folder. Its text (our own small JSON), its strict reading (a record found
// at start is outside input: every path names a file directly in `actes`, `soirees` or their
// `corbeille` folders, and a move that replaces may only put "<name>.nouveau" over "<name>"),
// and the moves themselves, made so that running them again after a crash skips what was
// already done, and so that no record can lose a file. The four folders may be links (a user
// who moved them to another disk): they are followed.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace commun {

struct Mouvement {
  std::string de;    // relative to the data folder
  std::string vers;  // relative to the data folder
  // True: "<vers>.nouveau" (= `de`) replaces `vers`. False: `de` goes to `vers`, which must be
  // free (a move that never replaces anything, as into a trash).
  bool remplacer = false;
  // Moves of one lot stand together: after a failure the rest of the lot is not made.
  unsigned lot = 0;
  // A failure of an essential move stops every move after it.
  bool essentiel = true;
  bool operator==(const Mouvement&) const = default;
};

// The longest record read: one the program writes stays far below it (an evening of 300
// pieces trashed with their acts is about 600 moves); a longer file is refused unread.
inline constexpr std::size_t kTailleMaximaleIntention = 1024 * 1024;

// The record's text.
std::string texte_intention(const std::vector<Mouvement>& mouvements);

// The moves of a record, or nothing when the text is not a record (at most
// `kTailleMaximaleIntention` bytes, nested at most as deep as the JSON reader allows) whose every path is
// "<folder>/<name>", the folder one of "actes", "actes/corbeille", "soirees",
// "soirees/corbeille" and the name a safe component (no "." or "..", no separator).
std::optional<std::vector<Mouvement>> lire_intention(std::string_view texte);

// Whether the moves can be made now, every folder that is a link followed.
enum class AccesDossiers {
  Atteints,  // every folder is there: the moves can be made
  // Not now: a folder is a link to nothing or missing (its disk absent, say), or a move finds
  // neither its source nor its target (the folder reached is not the one the change was made
  // in: the empty mount point of an absent disk). Every folder existed and every source was in
  // place when the record was written, so the record waits until they are back.
  Absents,
  Barres,  // something that is not a folder stands on the way (or the system refuses the way)
};
AccesDossiers acces_aux_dossiers(const std::filesystem::path& dossier, const std::vector<Mouvement>& mouvements);

// The first essential move that failed: its place in the list and the system's message.
struct EchecMouvement {
  std::size_t indice = 0;
  std::string cause;
};

// Makes the moves in order inside `dossier`, each folder reached by following the folders'
// links, never the name moved itself. A move whose source is gone counts as made (a replay after a
// crash). A replacing move only puts a regular file over its target (anything else fails it). A
// non-replacing move (into a trash) within one folder is refused (EINVAL): a trash that is the
// folder itself would only rename the file where it is. A non-replacing move whose source and
// target are two names of one file (a link left by the
// fallback of file systems without non-replacing renames) ends by removing the source; one name
// reached twice fails the move. The temporary files (regular files only) of replacing moves not
// made because of an earlier failure are removed. Flushes the folders touched.
// `apres_chaque` runs after each move made (tests stop the process there).
std::optional<EchecMouvement> faire_mouvements(const std::filesystem::path& dossier,
                                               const std::vector<Mouvement>& mouvements,
                                               const std::function<void()>& apres_chaque = {});

}  // namespace commun
