// The cache file of an analysis, kept beside the music as "<file name>.analyse": its place,
// its reading, the stamp test that lets a cached record stand for a new analysis, and its
// writing. Every failure here is silent: the music is then simply analysed again.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "analyse/analyse.h"

namespace analyse {

// The music's file name as text: the last component of its path, a byte sequence that is
// not UTF-8 becoming U+FFFD.
std::string nom_de_musique(const std::filesystem::path& chemin_musique);

// "<folder of the music>/<nom>.analyse".
std::filesystem::path chemin_cache_analyse(const std::filesystem::path& chemin_musique, std::string_view nom);

// The record held by the cache file, or nothing when the file is absent, unreadable, not
// UTF-8, or not an `Analyse` as `lire_analyse` reads it. Never reports an error.
std::optional<Analyse> lire_cache_analyse(const std::filesystem::path& chemin_cache);

// The stamp test: the cached record may stand for the music when its `format` is 1, its
// `pas` is exactly the 64-bit real nearest to 0.02, its `taille` is the size just read and
// its `empreinte` the fingerprint just computed. Nothing else is looked at.
bool cache_valable(const Analyse& cache, std::uint64_t taille, std::string_view empreinte);

// Writes the record to "<nom>.analyse.nouveau" beside the music (created or emptied, never
// through a symbolic link), flushes it and renames it over "<nom>.analyse". Any failure is
// ignored; a temporary file left behind is replaced by the next write.
void ecrire_cache_analyse(const std::filesystem::path& chemin_musique, std::string_view nom, const Analyse& a);

}  // namespace analyse
