// `calculer_analyse`: one music file into its `Analyse`, taken from the cache beside it when
// its stamps match, else decoded once from start to end and cached. Every analysis of the
// process (commands, evening preparation) holds one analysis lock from its first step to its
// last, so analyses run one at a time and a waiting one finds the cache of the one before.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "analyse/analyse.h"
#include "analyse/lecture_analyse.h"
#include "son/fichier_ouvert.h"
#include "son/ou_echec.h"
#include "son/source_echantillons.h"

namespace analyse {

// Opens a music file as a sample source: `son::ouvrir_musique` in the program.
using OuvreurMusique =
    std::function<son::OuEchec<std::unique_ptr<son::SourceEchantillons>>(son::FichierOuvert)>;

// On a thread that may block (the blocking pool, the preparation thread), never the window's:
//  1. takes the analysis lock (released by a guard, also when the analysis throws);
//  2. the music's file name; 3. its size; 4. its fingerprint;
//  5. the cache "<name>.analyse" beside it, if it passes the stamp test, is the result;
//  6.–11. opens the file, hands it to `ouvrir`, reads the samples (`lire_signal`, which calls
//     `avancement`);
//  12. `format` 1, `pas` 0.02, the stamps; written to the cache (a failure there is ignored).
// Fails with "Cette musique ne se lit pas (<name>) : choisissez un MP3, un WAV, un M4A ou un
// FLAC." when the size cannot be read, the fingerprint fails, the file cannot be opened or
// `ouvrir` refuses it; nothing is then read from or written to the cache and `avancement` is
// never called. Throws what the source or the memory bound throws (std::length_error).
son::OuEchec<Analyse> calculer_analyse(const std::filesystem::path& chemin, const Avancement& avancement,
                                       const OuvreurMusique& ouvrir);
// The same with the program's decoder, `son::ouvrir_musique`.
son::OuEchec<Analyse> calculer_analyse(const std::filesystem::path& chemin, const Avancement& avancement);

// "Cette musique ne se lit pas (<nom>) : choisissez un MP3, un WAV, un M4A ou un FLAC."
std::string musique_illisible(std::string_view nom);

}  // namespace analyse
