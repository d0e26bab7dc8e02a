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
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/fichiers.h"
#include "commun/intention.h"

namespace commun {

class ToutOuRien {
 public:
  // What `apres_etape` is told after each step: "temporaire" (a temporary file written),
  // "intention" (the record written), "mouvement" (a move made), "fin" (the record removed).
  using Temoin = std::function<void(std::string_view etape)>;
  // `dossier`: the data folder, under which every path given lies. Tests stop the process in
  // `apres_etape`.
  explicit ToutOuRien(std::filesystem::path dossier, Temoin apres_etape = {});
  ToutOuRien(const ToutOuRien&) = delete;
  ToutOuRien& operator=(const ToutOuRien&) = delete;
  // A change never validated removes the temporary files it wrote.
  ~ToutOuRien();

  // A new lot: moves of one lot stand together (after a failure, the rest of it is not made).
  unsigned nouveau_lot() { return ++dernier_lot_; }

  // Writes "<chemin>.nouveau" whole; its move over `chemin` takes the next place in the order.
  // On a failure nothing is planned (what was written of the temporary file stays).
  EchecFichier ecrire(const std::filesystem::path& chemin, std::string_view contenu, unsigned lot = 0,
                      bool essentiel = true);

  // Plans the move of `source` to `destination`, which must stay free (it is never replaced).
  // `source` must exist now: ENOENT's message otherwise, and nothing planned.
  EchecFichier deplacer(const std::filesystem::path& source, const std::filesystem::path& destination,
                        unsigned lot = 0, bool essentiel = true);

  // Whether `chemin` is already the target of a planned move (a free name must avoid it).
  bool prevu(const std::filesystem::path& chemin) const;
  // The number of moves planned.
  std::size_t taille() const { return mouvements_.size(); }

  // Makes the planned moves (through the record when there are two or more), in order. The
  // first essential move that fails stops the rest and is answered; nothing else is.
  std::optional<EchecMouvement> valider();

 private:
  std::string relatif(const std::filesystem::path& chemin) const;
  void etape(std::string_view nom) const;

  std::filesystem::path dossier_;
  Temoin apres_etape_;
  std::vector<Mouvement> mouvements_;
  unsigned dernier_lot_ = 0;
  bool valide_ = false;
};

// What the start found and finished.
struct Reprise {
  std::size_t changements_finis = 0;     // records carried through
  std::size_t intentions_ecartees = 0;   // records refused (set aside, nothing moved)
  std::size_t changements_en_attente = 0;  // records kept for a later start, nothing moved
  std::size_t temporaires_retires = 0;   // records cut short while being written, removed
};

// At start, before anything reads the folders: carries every record left by a crash through to
// the end, then removes the records' own temporary files ("changement-en-cours-*.json.nouveau")
// left in the data folder. A record that cannot be read, names a path outside the folders where
// changes happen, or finds something other than a folder on the way, is set aside
// ("…illisible-<seconds>") and nothing of it is moved. A record whose folders are not there now
// (a link to nothing, a folder missing, an empty mount point of a disk that is absent) is kept,
// nothing of it moved, as "changement-en-attente-<seconds>.json", and carried through at a later
// start once they are back; the records kept wait their turn before those of the last run, the
// oldest first. Nothing else is removed: a temporary file of an act or an evening that no record
// names stays.
Reprise reprendre_changements(const std::filesystem::path& dossier);

// While the program runs, as soon as the folders of a record kept waiting are back and before
// anything reads or changes the files it names: carries through (or sets aside, as at start)
// the records kept waiting whose folders are there now, the oldest first; the others keep
// waiting. The records of changes in progress are never looked at. The caller holds the lock
// that every change of acts and evenings takes.
Reprise reprendre_changements_en_attente(const std::filesystem::path& dossier);

// Whether a record kept waiting can be carried through or set aside now. Reads only.
bool attente_a_reprendre(const std::filesystem::path& dossier);

}  // namespace commun
