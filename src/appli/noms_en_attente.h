// What a change kept waiting for its folders holds: the files it names stay as it needs them
// until it is carried through. A change of an act or an evening whose files it names is refused
// before anything is written, new ids and trash names avoid its names, and every change of act
// and evening files made by the shell leaves them alone.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "appli/appli.h"
#include "commun/tout_ou_rien.h"

namespace appli {

// The refusals of a change of an act, or of an evening, whose files a waiting change names while
// its folders are not there.
extern const char* const kActeEnAttente;
extern const char* const kSoireeEnAttente;
// The same when a disk that is there refused the rest of that change, with the system's message.
std::string acte_refuse_par_le_disque(const std::string& cause);
std::string soiree_refusee_par_le_disque(const std::string& cause);

// The names of the act's files a change may hold (relative to the data folder): its act file and
// lanes file, their temporary files, and the same names in the trash. The same for the evening.
std::set<std::string> noms_de_l_acte(std::string_view id);
std::set<std::string> noms_de_la_soiree(std::string_view id);

// Whether a waiting change names a file of the act (its act file, lanes file, their temporary
// files, or its name in the trash), or of the evening. Any thread; the lock of `attentes` is a
// leaf.
bool acte_en_attente(Appli& appli, std::string_view id);
bool soiree_en_attente(Appli& appli, std::string_view id);

// The refusal of a change of the act, or of the evening, while a waiting change names its files:
// `kActeEnAttente` (`kSoireeEnAttente`) while that change waits for its folders, or the sentence
// of a disk that refused it, with its message. None when no waiting change names them. Any
// thread; the lock of `attentes` is a leaf.
std::optional<std::string> refus_acte_en_attente(Appli& appli, std::string_view id);
std::optional<std::string> refus_soiree_en_attente(Appli& appli, std::string_view id);

// The ids of the acts, or evenings, whose files the waiting changes name (for new ids).
std::set<std::string> actes_en_attente(Appli& appli);
std::set<std::string> soirees_en_attente(Appli& appli);
// Of those, the ids named by a waiting change that a disk which is there refused at its last try,
// each with the system's message.
std::map<std::string, std::string> actes_refuses(Appli& appli);
std::map<std::string, std::string> soirees_refusees(Appli& appli);

// A change of act and evening files that never writes, replaces nor moves a name a waiting
// change holds (and stops where a test asks, `Appli::apres_etape_fichiers`).
commun::ToutOuRien changement_de_fichiers(Appli& appli);

}  // namespace appli
