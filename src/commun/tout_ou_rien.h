// A change of several files of the data folder, all or nothing across a crash. Every new file
// is first written whole beside its target ("<name>.nouveau", flushed); then an intent record
// naming the moves, in order, is written safely in the data folder
// ("changement-en-cours-<thread>.json"); then the moves are made; then the record goes. A crash
// at any point is finished at the next start by `reprendre_changements`: a record found is
// carried through to the end. Temporary files that no record names stay where they are (the
// next write of the same file empties its own first).
//
// One thread, one change at a time: the record is named after the thread, so changes made by
// different threads at once (under the callers' own locks, on different files) never share it.
// The record says what each move's files held (`Mouvement::source`, `cible`): one whose files
// changed since is set aside, nothing moved. Before the record, the change leaves its mark beside
// its files (`marque_changement.h`), so that a later look never takes another disk for its own;
// the mark goes with the record. Once its first move is made a change is never
// dropped before its last: a move that is not made, whatever the reason (its folders gone with a
// disk unplugged, a disk back read-only, an I/O error, a permission, a full disk), stops the
// change there and its record waits, as one cut by a crash does, until it can be finished or the
// user gives it up.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/acces_dossiers.h"
#include "commun/fichiers.h"
#include "commun/intention.h"

namespace commun {

// A change not made whole: its first move not made, the system's message, and whether moves
// before it were made, so that the change is kept waiting to be finished (else nothing moved).
struct EchecChangement {
  std::size_t indice = 0;
  std::string cause;
  bool garde = false;
};

class ToutOuRien {
 public:
  // What `apres_etape` is told after each step: "temporaire" (a temporary file written),
  // "intention" (the record written), "mouvement" (a move made), "fin" (the record removed).
  using Temoin = std::function<void(std::string_view etape)>;
  // Whether a name (relative to the data folder) must be left alone: a change kept waiting
  // needs it as it is.
  using Garde = std::function<bool(const std::string& relatif)>;
  // `dossier`: the data folder, under which every path given lies. Tests stop the process in
  // `apres_etape`. A change never writes, replaces nor moves a name `intouchable` holds.
  explicit ToutOuRien(std::filesystem::path dossier, Temoin apres_etape = {}, Garde intouchable = {});
  ToutOuRien(const ToutOuRien&) = delete;
  ToutOuRien& operator=(const ToutOuRien&) = delete;
  // A change never validated removes the temporary files it wrote.
  ~ToutOuRien();

  // Writes "<chemin>.nouveau" whole; its move over `chemin` takes the next place in the order.
  // On a failure nothing is planned (what was written of the temporary file stays). A name
  // left alone (either of the two) is refused before anything is written.
  EchecFichier ecrire(const std::filesystem::path& chemin, std::string_view contenu);

  // Plans the move of `source` to `destination`, which must stay free (it is never replaced).
  // `source` must exist now: ENOENT's message otherwise, and nothing planned. A name left alone
  // is refused; so is a move between two file systems (EXDEV's message: a rename cannot make it,
  // and a copy could be cut half made), which `sur_deux_disques` tells the callers beforehand.
  EchecFichier deplacer(const std::filesystem::path& source, const std::filesystem::path& destination);

  // Whether `chemin` is already the target of a planned move, or a name left alone (a free name
  // must avoid it).
  bool prevu(const std::filesystem::path& chemin) const;
  // The number of moves planned.
  std::size_t taille() const { return mouvements_.size(); }

  // Makes the planned moves (through the record when there are two or more), in order; the
  // first move not made stops those after it and is answered. When it was the first, nothing
  // moved: the record goes, with the temporary files of the moves after it (its own stays, as a
  // single write leaves it). Otherwise the change is kept (`garde`): its record waits
  // (`changement-en-attente-…`) with the temporary files it needs, and the change is finished once
  // the disk accepts it (`finir_intention`, at the next try while the program runs or the next
  // start) or given up.
  std::optional<EchecChangement> valider();

 private:
  std::string relatif(const std::filesystem::path& chemin) const;
  void etape(std::string_view nom) const;
  bool intouchable(const std::filesystem::path& chemin) const;
  // What the files of the moves hold now, written into the record.
  void noter_contenus();
  void retirer_temporaires(std::size_t depuis) const;

  std::filesystem::path dossier_;
  Temoin apres_etape_;
  Garde intouchable_;
  std::vector<Mouvement> mouvements_;
  bool valide_ = false;
};

// What the start found and finished.
struct Reprise {
  std::size_t changements_finis = 0;     // records carried through
  std::size_t intentions_ecartees = 0;   // records refused (set aside, nothing moved)
  std::size_t changements_en_attente = 0;  // records kept for a later try
  std::size_t temporaires_retires = 0;   // records cut short while being written, removed
};

// At start, before anything reads the folders: carries every record left by a crash through to
// the end, then removes the records' own temporary files ("changement-en-cours-*.json.nouveau")
// left in the data folder. A record that is not one (unreadable as a record), names a path
// outside the folders where changes happen, or finds something other than a folder on the way,
// is set aside ("…illisible-<seconds>") and nothing of it is moved; so is one whose files changed
// since it was written, and one that can never finish (`acces_aux_dossiers`: its moves whose
// files are gone from folders that are there leave nothing to move, or an item inconsistent).
// The marks of a record finished go with it; a record set aside leaves everything as it was,
// its marks included. A record whose folders are not there
// now (a link to nothing, a folder missing, an empty mount point of a disk that is absent,
// another disk there), or that a folder or a file it needs refuses (a permission, an I/O
// error…), or that the disk will not give itself, is kept, nothing of it moved, as
// "changement-en-attente-<seconds>.json", and carried through at a later try once they are back
// (a missing trash made again first, the moves whose files are gone for good skipped); the
// records kept wait their turn before those of the last run, the oldest first; one whose folders
// go away while it is carried through, or one a folder that is there refuses (read-only, an I/O
// error…), stops there and keeps waiting with what was done. Nothing else is removed: a
// temporary file of an act or an evening that no record names stays.
Reprise reprendre_changements(const std::filesystem::path& dossier, const std::function<void()>& apres_chaque = {});

// Whether a file name (in the data folder) is that of a record kept waiting.
bool est_en_attente(std::string_view nom);
// The records kept waiting in the data folder, the oldest first (by the time each was written).
std::vector<std::filesystem::path> intentions_en_attente(const std::filesystem::path& dossier);
// A record, read strictly and at a bounded size; nothing when it is not one, or when it cannot be
// read (the system's message then into `erreur`, when given: a record the disk will not give
// now is no proof that it is not one).
std::optional<Intention> lire_intention_de(const std::filesystem::path& intention, std::string* erreur = nullptr);

// Sets a record aside ("<its name>.illisible-<seconds>" beside it), nothing of it moved.
void ecarter_intention(const std::filesystem::path& dossier, const std::filesystem::path& intention);

// What became of a record looked at.
enum class SuiteIntention { Finie, Ecartee, EnAttente };

// One record (read as `lue`, null when it is not one): set aside when it is refused, finds
// something other than a folder on the way, cannot finish (`AccesDossiers::Impossibles`), or
// names files that changed since; kept waiting (as `changement-en-attente-<seconds>.json`, the
// same name when it already is one) while its folders are not there, while a folder or a file it
// needs is refused (`refus` then tells which move and why, when given), or when a move is not
// made as it is carried through (its folders gone, or the system refusing it: `refus` tells that
// move, its place in the whole record); else carried through (a missing trash made again first,
// the moves whose files are gone for good skipped) and removed. Counted in `r`. `apres_chaque`
// runs after each move made (tests take a folder away there); `lus` spares the reading of files
// read before and unchanged since.
SuiteIntention finir_intention(const std::filesystem::path& dossier, const std::filesystem::path& intention,
                               const Intention* lue, Reprise& r, const std::function<void()>& apres_chaque = {},
                               std::optional<EchecMouvement>* refus = nullptr, ContenusLus* lus = nullptr);

// A record kept waiting because the system refused it (`refus` of `finir_intention`): whether
// that refusal stands, at the cost of a few calls. The move is looked at alone, its folders
// reached and its files as the record says (`lus` spares their reading while unchanged); a move
// the system refused is tried again alone (the moves before it were all made). The system's
// message while it is still refused; nothing when the record is worth carrying through now (the
// move was made, or the folder or file refused is no longer, or something else stands, which
// `finir_intention` tells). No folder is flushed while the move is refused.
std::optional<std::string> encore_refuse(const std::filesystem::path& dossier, const Intention& lue,
                                         const EchecMouvement& refus, ContenusLus* lus = nullptr);

}  // namespace commun
