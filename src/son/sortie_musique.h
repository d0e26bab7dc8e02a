// What the engine follows of a playing music: where it is, and its volume. Both
// are called under the engine lock on every light frame: each is one short lock of the sink,
// never a wait on decoding or on the sound server.
#pragma once

namespace son {

class SortieMusique {
 public:
  virtual ~SortieMusique() = default;
  // The position in seconds: what has been heard of the music (the target right after a jump).
  virtual double lire_position() = 0;
  // Sets the volume (0 silent, 1 the music's own level) only when it differs from the
  // current one by more than 0.001 (a volume that is not a number is never set).
  virtual void regler_volume(float volume) = 0;
};

}  // namespace son
