// Whether the moves of a record left by a crash, or kept waiting for its folders, can be made
// now: every folder they use reached (links followed) and told apart from the empty stand-in of
// an absent disk. A folder is there when it is the very folder the change was planned in (its
// identity noted in the record), one the user chose since (reached through another real path),
// or one that holds one of the record's files; a folder at the same place with another identity
// and none of the record's files may be the empty mount point of an absent disk: in doubt, the
// record waits. A record of an earlier version notes no folder: only its files tell.
#pragma once
#include <filesystem>

#include "commun/intention.h"

namespace commun {

enum class AccesDossiers {
  Atteints,  // every folder is there: the moves can be made
  // Not now: a folder is missing or a link to nothing (its disk absent, say), or a move finds
  // neither its source nor its target where a folder may be the stand-in of an absent disk. Every
  // folder existed and every source was in place when the record was written: it waits.
  Absents,
  // Never: a move finds neither its source nor its target in folders that are there (files
  // removed by hand, a disk lost for good and a new folder chosen in its place).
  Impossibles,
  Barres,  // something that is not a folder stands on the way (or the system refuses the way)
};

// Where the moves stand now. When nothing else stops them, a trash folder ("actes/corbeille",
// "soirees/corbeille") that is missing while the folder holding it is there is made again, as
// before any trash, and the moves can be made (a trash that cannot be made keeps it waiting).
AccesDossiers acces_aux_dossiers(const std::filesystem::path& dossier, const Intention& intention);

}  // namespace commun
