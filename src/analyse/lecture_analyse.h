// The pass over a music's samples: each frame mixed to mono in 32-bit reals, the loudest
// mono value of every 20 ms step, and the mono signal run through the beat detector shared
// with live listening, in blocks of 4096 values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "analyse/analyse.h"
#include "son/detecteur_temps.h"
#include "son/source_echantillons.h"

namespace analyse {

// The progress of an analysis: the share of the music decoded (0..1), or nothing when the
// source does not announce its length. Called on the analysing thread, with the analysis
// lock held; it must return quickly and never start an analysis.
using Avancement = std::function<void(std::optional<double>)>;

// Mono values per detector block (and per progress report).
inline constexpr std::size_t TAILLE_BLOC_ANALYSE = 4096;

// What one analysis may hold: `cretes` (one byte each) and the beats (8 + 1 bytes each). A
// source with a tiny sample rate adds up to 50 steps a frame; beyond this the analysis stops
// with `std::length_error`. 64 MiB is about 370 hours of music at any usual rate.
inline constexpr std::size_t OCTETS_MAX_ANALYSE = std::size_t{64} << 20;

// The beat detection of one analysis: the detector, the hops completed (H) and the beats.
struct DetectionTemps {
  son::DetecteurTemps detecteur;
  std::uint32_t frequence = 1;  // R, at least 1
  std::uint64_t pas_faits = 0;  // H
  std::vector<double> temps;
  std::vector<std::uint8_t> forces;
};

// The detector set for the analysis at rate R (at least 1): the thresholds of the listening
// sensitivity 5 (k 1.5, ratio 1.3) and the level floor 1e-5, no previous beat.
DetectionTemps preparer_detection(std::uint32_t frequence);

// Runs the mono values through the detector; a beat found in hop H is put at
// round(H·hop / R · 1000) / 1000 s (H·hop an integer product), strength round(g·255).
// The state carries over from one block to the next; a partial hop waits for more.
void detecter_bloc(DetectionTemps& d, std::span<const float> bloc);

// Reads the source to its end (a partial last frame dropped) and gives `duree`, `cretes`,
// `temps` and `forces` (the stamps are the caller's). `avancement` is called after every
// block of 4096 frames and once after the last frame, with min(1, F / R / T) when the
// source announces a length T > 0. Throws std::length_error past OCTETS_MAX_ANALYSE.
Analyse lire_signal(son::SourceEchantillons& source, const Avancement& avancement);

}  // namespace analyse
