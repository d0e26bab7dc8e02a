// The music folder "musiques" inside the data folder: which files are musics,
// the check that turns a name from the screen into a path inside the folder, the listing
// for the screen, and the copy of an outside file into the folder under a free name.
// No state in memory; every call works on the folder as it is. Any thread.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "son/ou_echec.h"

namespace son {

// "musiques" inside the data folder.
std::filesystem::path dossier_musiques(const std::filesystem::path& dossier_appli);

// True when the path's extension (the text after the last "." of its last component, which
// must not be that component's first character) is "mp3", "wav", "m4a" or "flac" without
// regard to ASCII case.
bool est_une_musique(const std::filesystem::path& chemin);

// The file name of a path as UTF-8 text, each invalid sequence replaced by U+FFFD; empty
// when the path has none.
std::string nom_de_fichier(const std::filesystem::path& chemin);

// Whether `nom` can name a file lying directly in the music folder: not empty, "." or "..",
// and without "/", "\", ":" or NUL (the system call would stop at a NUL and open another
// file). Any other character, a tab or another control character included, is a legal file
// name and is accepted: what the listing shows can always be played.
bool nom_de_musique_recevable(std::string_view nom);

// The path of the music `nom` in the music folder: the one check of every music name that
// comes from the screen, a phone or a file. Refused with
// "Cette musique n'est pas dans le dossier des musiques." when `nom_de_musique_recevable`
// refuses the name, or when no regular file of that name lies in the folder (links followed;
// the extension is not tested).
OuEchec<std::filesystem::path> chemin_de_musique(const std::filesystem::path& dossier_appli, std::string_view nom);

// The next music name of an open listing of the music folder (regular files, links
// followed, that pass `est_une_musique`; entries that cannot be read are skipped), or
// nothing at the end.
std::optional<std::string> musique_suivante(std::filesystem::directory_iterator& liste);

// The music names of the folder, stably sorted by their full Unicode lower-case form
// compared byte by byte; empty when the folder is absent or cannot be listed.
std::vector<std::string> lister_musiques(const std::filesystem::path& dossier_appli);

// Stable sort of texts by their full Unicode lower-case form, byte by byte.
void trier_sans_casse(std::vector<std::string>& noms);

// Copies an outside file into the music folder and answers the music name it has there.
// 1. Not a music by its extension: "Choisissez une musique MP3, WAV, M4A ou FLAC."
// 2. Its attributes (links followed) unreadable: "Musique illisible (<system's text>)".
// 3. The folder cannot be created: the system's text alone.
// 4. No file name: "Musique sans nom". In the copy's name ":" and "\" become "_" (the name
//    check refuses them).
// 5. Candidates "<name>", then "<stem> (2).<ext>", "(3)"…: a taken candidate of the same
//    size and the same bytes is the music already there (nothing copied); any other taken
//    candidate moves on. A free candidate is chosen, and "<candidate>.copie" created
//    exclusively, under a lock on the folder (a left-over ".copie" no copy holds is removed);
//    the bytes are copied and flushed, the copy is moved to the candidate without ever
//    replacing anything (a name taken meanwhile moves on) and the folder is flushed.
//    A failure there: "Copie de la musique impossible (<system's text>)".
// A music already in the folder is never replaced. Concurrent copies (threads or processes)
// never share a temporary file.
OuEchec<std::string> copier_musique(const std::filesystem::path& dossier_appli, const std::filesystem::path& source);

}  // namespace son
