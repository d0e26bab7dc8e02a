// A sample source: signed 16-bit samples interleaved by frame, with their channel
// count and rate, the total length when known, and jumps. Owned by one user at a time (the
// audio output's mixing thread, or the analysis); no lock of its own.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace son {

using Duree = std::chrono::nanoseconds;

class SourceEchantillons {
 public:
  virtual ~SourceEchantillons() = default;

  // The next sample, or nothing at the end of the music.
  virtual std::optional<std::int16_t> echantillon_suivant() = 0;
  // Up to `maximum` of the next samples, all from one decoded block, so all of the format
  // that `nombre_canaux` and `frequence_echantillons` tell right after the call; a block
  // boundary may cut a frame only when `maximum` does. Empty at the end of the music. The
  // view stays valid until the next call on the source. (The fast path of the mixer, the
  // analysis and the benchmark; the same samples as `echantillon_suivant`.)
  virtual std::span<const std::int16_t> bloc_suivant(std::size_t maximum) = 0;
  // The number of samples of the current decoded block (the whole block, not what is left).
  virtual std::size_t taille_bloc() const = 0;
  virtual std::uint16_t nombre_canaux() const = 0;
  virtual std::uint32_t frequence_echantillons() const = 0;
  virtual std::optional<Duree> duree_totale() const = 0;
  // Jumps to a position; answers the decoding facility's description when it fails (the
  // current block and read position are then kept).
  virtual std::optional<std::string> se_placer(Duree cible) = 0;
};

}  // namespace son
