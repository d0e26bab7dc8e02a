// The two decoders on FFmpeg, over an open file read through a custom
// AVIOContext (no name, no format hint: the bytes decide):
//  - `Musique` (the music decoder, for MP4 and FLAC): the first audio track whose
//    codec is known; its length only when the track declares it; at most 3 undecodable
//    packets in a row skipped; "aucune piste de son", "aucun son dans ce fichier",
//    "décodeur en échec".
//  - `General` (the audio output's general decoder, for MP3, WAV and the rest): FFmpeg's
//    choices (stream information read, best audio stream), a reader buffer of 8192 bytes;
//    the same packet rule; FFmpeg's texts for its failures; a PCM track without any sample
//    (a WAV whose data chunk is empty) opens as a music already at its end.
// Both: gapless (FFmpeg trims the encoder's lead-in and tail it knows of), each decoded frame
// turned by swresample into interleaved signed 16-bit samples at the frame's own rate and
// channels. Jumps: a target at or past the length lands 1 ms before it; a jump to 0 opens the
// file afresh (exact for every format); otherwise an accurate seek on the track, 0.3 s early
// for lossy codecs (AAC, MP3: their decoders need that pre-roll), then decoded frames are
// dropped up to the target, counted on the output's own timeline (the first packet's
// timestamp plus the samples its AV_PKT_DATA_SKIP_SAMPLES trims: MP3's encoder delay). WAV
// and FLAC land sample-exact; the channel the next sample belonged to is kept.
#pragma once
#include <memory>

#include "son/fichier_ouvert.h"
#include "son/ou_echec.h"
#include "son/source_echantillons.h"

namespace son {

enum class SorteDecodeur { Musique, General };

// Opens the decoder over the file (read at explicit offsets: its current position does not
// matter) and decodes its first block. The file is owned by the source, or closed at once on
// failure.
OuEchec<std::unique_ptr<SourceEchantillons>> ouvrir_decodeur(FichierOuvert fichier, SorteDecodeur sorte);

}  // namespace son
