// Whether the moves of a record left by a crash, kept waiting for its folders, or refused by a
// disk, can be made now: the one judgement that the start, the carry-through while the program
// runs and the retry of a refused change all ask, so that a doubt always answers "not yet".
//
// A folder is there when it is the very folder the change was planned in: for a record that left
// its mark beside its files (`marque_changement.h`), the folder holding the mark (a trash: the
// trash of such a folder, on its file system); for an older record, its identity noted in the
// record on a file system whose identity no other disk shows (`reconnaitre`), or one that holds
// one of the files the record moves (where it is before or after its move, holding what the
// record says the move brings), or a folder and its trash on one file system of which the other
// is there. A folder the user chose since (reached through another real path) is there too. A
// folder at the same place that is none of these may be the empty mount point of an absent disk,
// or another disk (surely one, when its file system's identity differs from the noted one): the
// record waits. A folder or a file the system refuses (a permission, an I/O error…) is there but
// refused: the record waits for it, with the system's reason. Only something that is not a
// folder on the way, or files gone for good as below, or files changed since the change was
// planned, prove that a record can never finish.
//
// Once every folder is there, a move whose files are gone for good (neither its source nor its
// target is there; for a move that puts a new file in place, the new file is gone and its target
// does not hold it: removed by hand, or a disk lost for good and a new folder chosen in its
// place) is skipped. An item is an act or an evening, by the name of the files its moves take
// ("actes/<id>", "soirees/<id>": the name without ".nouveau", then without ".json" or ".blocs"),
// except that the files a record writes anew in both `actes` and `soirees` (new pieces and the
// evening that names them, a piece's edit and its evening's mark) are one item: neither lands
// without the other. An item some of whose moves are gone for good and others not was broken by
// hand: an item that goes to a trash still takes what is left of it there (so no piece of an
// evening trashed, or removed from its evening, stays in the acts folder named by no evening);
// an item that writes files anew is left as the user left it, nothing of it moved; the other
// items go through. The record can never finish when the new files written in both folders are
// broken so, when an evening's new text is gone for good while acts (its pieces) are still to
// move (a piece trashed would stay named by its evening), or when nothing would be left to move.
#pragma once
#include <filesystem>
#include <vector>

#include "commun/intention.h"

namespace commun {

enum class AccesDossiers {
  Atteints,  // every folder is there and every file as planned: the moves left can be made
  // Not now: a folder is missing or a link to nothing (its disk absent, say), may be the stand-in
  // of an absent disk, or surely is another disk. It waits, whatever the other moves find.
  Absents,
  // Not now: a folder or a file that is there is refused by the system (`refus`), or a trash folder
  // cannot be made again. It waits, and is tried again.
  Refuses,
  // Never: every folder is there, and the moves gone for good leave nothing to move or an item
  // inconsistent.
  Impossibles,
  Changes,  // never: a file changed since the change was planned
  Barres,   // never: something that is not a folder stands on the way
};

// Where a record's moves stand, and the moves left to make.
struct AccesMouvements {
  AccesDossiers acces = AccesDossiers::Barres;
  // `Atteints`: the record's moves, in order, without those skipped.
  std::vector<Mouvement> a_faire;
  // `Refuses`: the first move met whose folder or file is refused, its place in the record, and
  // the system's message (`avant` set).
  std::optional<EchecMouvement> refus;
};

// Where the moves stand now. When nothing else stops them, a trash folder ("actes/corbeille",
// "soirees/corbeille") that is missing while the folder holding it is there is made again, as
// before any trash, and the moves can be made. `lus`, when given, spares the reading of files
// read before and unchanged since.
AccesMouvements acces_aux_dossiers(const std::filesystem::path& dossier, const Intention& intention,
                                   ContenusLus* lus = nullptr);

}  // namespace commun
