// Whether the moves of a record left by a crash, or kept waiting for its folders, can be made
// now: every folder they use reached (links followed) and told apart from the empty stand-in of
// an absent disk, or from another disk mounted in its place. A folder is there when it is the
// very folder the change was planned in (its identity noted in the record, on a file system
// whose identity no other disk shows: `reconnaitre`), one the user chose since (reached through
// another real path), one that holds one of the files the record moves (where it is before or
// after its move, holding what the record says the move brings), or a folder and its trash on
// one file system of which the other is there. A folder at the same place that is none of these
// may be the empty mount point of an absent disk, or another disk: in doubt, the record waits.
// A record of an earlier version notes no folder and no content: only its files' names tell.
//
// Once every folder is there, a move whose files are gone for good (neither its source nor its
// target is there; for a move that puts a new file in place, the new file is gone and its target
// does not hold it: removed by hand, or a disk lost for good and a new folder chosen in its
// place) is skipped, and the rest is made when that leaves every item whole. An item is an act
// or an evening, by the name of the files its moves take ("actes/<id>", "soirees/<id>": the
// name without ".nouveau", then without ".json" or ".blocs"), except that the files a record
// writes anew in both `actes` and `soirees` (new pieces and the evening that names them, a
// piece's edit and its evening's mark) are one item: neither lands without the other. So an
// evening trashed whose file was removed still takes its pieces to the acts' trash, and a piece
// removed whose act files were removed still leaves its evening. An item some of whose moves are
// gone for good and others not would be left inconsistent (an act's new text without its new
// lanes, new pieces without their evening): the record can never finish. So can't one whose
// evening's new text is gone for good while acts (its pieces) are still to move: a piece
// trashed would stay named by its evening. Nor can one whose every move is gone for good.
#pragma once
#include <filesystem>
#include <vector>

#include "commun/intention.h"

namespace commun {

enum class AccesDossiers {
  Atteints,  // every folder is there: the moves left can be made
  // Not now: a folder is missing or a link to nothing (its disk absent, say), or may be the
  // stand-in of an absent disk or another disk. Every folder existed and every source was in
  // place when the record was written: it waits, whatever the other moves find.
  Absents,
  // Never: every folder is there, and the moves gone for good are all of them, or leave an item
  // inconsistent.
  Impossibles,
  Barres,  // something that is not a folder stands on the way (or the system refuses the way)
};

// Where a record's moves stand, and the moves left to make.
struct AccesMouvements {
  AccesDossiers acces = AccesDossiers::Barres;
  // `Atteints`: the record's moves, in order, without those gone for good.
  std::vector<Mouvement> a_faire;
};

// Where the moves stand now. When nothing else stops them, a trash folder ("actes/corbeille",
// "soirees/corbeille") that is missing while the folder holding it is there is made again, as
// before any trash, and the moves can be made (a trash that cannot be made keeps it waiting).
AccesMouvements acces_aux_dossiers(const std::filesystem::path& dossier, const Intention& intention);

}  // namespace commun
