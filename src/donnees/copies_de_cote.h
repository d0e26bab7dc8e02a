// The files the document keeps beside it so that nothing the user had is lost: the day's
// backup, an unreadable "donnees.json" moved aside, and copies under free dated names.
// None of them ever replaces another file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "commun/fichiers.h"

namespace donnees {

// "<prefixe><seconds>" for the names of set-aside files ("donnees.illisible-1797206400").
std::string debut_date(std::string_view prefixe, std::int64_t secondes);

// Moves "donnees.json" to the first free name "donnees.illisible-<seconds>[-N].json".
commun::EchecFichier mettre_de_cote_illisible(const std::filesystem::path& dossier, std::int64_t secondes);

// Writes `contenu` under `chemin` unless a file already has that name (which is then left as
// it is, and is no failure). The text goes first to "<chemin>.copie", flushed, then is moved
// into place without replacing anything.
commun::EchecFichier ecrire_sans_remplacer(const std::filesystem::path& chemin, std::string_view contenu);

// Writes `contenu` into `dossier` under the first free name "<debut><fin>", "<debut>-2<fin>"…
// through "<debut><fin>.copie", flushed, then moved into place without replacing anything.
commun::MiseDeCote ecrire_sous_nom_libre(const std::filesystem::path& dossier, std::string_view debut,
                                         std::string_view fin, std::string_view contenu);

}  // namespace donnees
