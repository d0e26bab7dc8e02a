// Opening a music file as a sample source: the first bytes choose the decoder,
// never the extension; and the length of a music file with the import's French texts.
// Playback and the analysis read music through these same sources.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>

#include "son/decodeur_ffmpeg.h"
#include "son/fichier_ouvert.h"
#include "son/ou_echec.h"
#include "son/source_echantillons.h"

namespace son {

// The decoder the first bytes choose: "ftyp" at offset 4 (MP4) or
// "fLaC" at 0, or after an ID3 tag (its 28-bit size + 10, + 20 with the footer flag), give
// `Musique`; anything else, and fewer than 4 bytes, `General`. A read failure: the system's
// description.
OuEchec<SorteDecodeur> choisir_decodeur(const FichierOuvert& fichier);

// The sample source of an open music file (owned from now on: closed with the source, or at
// once on failure), or the text of the failure: the system's description of a read failure,
// FFmpeg's description, or one of "aucune piste de son", "aucun son dans ce fichier",
// "décodeur en échec".
OuEchec<std::unique_ptr<SourceEchantillons>> ouvrir_musique(FichierOuvert fichier);

// The length in seconds of a music file, or nothing when its decoder does not know it.
// Fails with "Musique introuvable (<name>)." when the file cannot be opened, and with
// "Cette musique ne se lit pas (<name>) : choisissez un MP3, un WAV, un M4A ou un FLAC."
// when it does not decode (<name> is the file name, never the path).
OuEchec<std::optional<double>> duree_musique(const std::filesystem::path& chemin);

// A length as seconds (whole seconds + nanoseconds / 1e9).
double en_secondes(Duree d);

}  // namespace son
