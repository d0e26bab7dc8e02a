// The mark a change of several files leaves beside its files while it is under way: an empty
// file ".changement-<32 hexadecimal digits>" in each folder whose files it moves ("actes",
// "soirees"; a trash counts as its folder), written and flushed before the change's record and
// removed after it. A later look at a change cut short knows its own folder by the mark, and
// never takes for it another disk mounted in its place, even one holding copies of the same
// files, or a whole copy of the disk made before the change: neither holds the mark. The mark's
// name is random, a new one for every change. A change set aside or given up leaves everything
// as it was, its marks included: an empty hidden file that nothing reads.
#pragma once
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commun/fichiers.h"

namespace commun {

struct Mouvement;

// A new mark: 32 random lowercase hexadecimal digits.
std::string nouvelle_marque();

// The mark's file name in a folder.
std::string nom_de_marque(std::string_view marque);

// The folders (relative to the data folder) where the moves' marks go: each folder a move
// takes a file from or to, a trash as the folder holding it.
std::set<std::string> dossiers_marques(const std::vector<Mouvement>& mouvements);

// Writes the mark in each of those folders and flushes it (the folder's entry is flushed by the
// caller, with its temporary files'). On a failure, the marks written are removed and the
// system's message is answered.
EchecFichier poser_marques(const std::filesystem::path& dossier, const std::vector<Mouvement>& mouvements,
                           std::string_view marque);

// Removes the marks from the folders that can be reached (a folder away keeps its mark, which
// no change will look for again).
void retirer_marques(const std::filesystem::path& dossier, const std::vector<Mouvement>& mouvements,
                     std::string_view marque);

// Whether the folder open as `fd` holds the mark: 0 when it does, else the errno (ENOENT: it
// does not).
int chercher_marque(int fd, std::string_view marque);

}  // namespace commun
