// The ring between the audio output's mixing thread (which writes mixed frames ahead) and the
// sound server's write callback (which only copies them out): one writer, one reader, no lock.
// Frames are counted from the start of the stream's time line, so the reader's count is the
// stream time of the next frame handed to the server. `repartir` (both sides stopped: the
// reader's callbacks are held off by the server connection's lock) empties it at a new count.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace son {

class AnneauSon {
 public:
  // Room for `capacite_echantillons` interleaved samples, whatever the channel count.
  explicit AnneauSon(std::size_t capacite_echantillons) : echantillons_(capacite_echantillons) {}

  // ---- Both sides stopped ----
  // Empty; the next frame written and read is frame `compte`; `canaux` channels, at most
  // `images_max` frames held.
  void repartir(std::uint64_t compte, std::size_t canaux, std::size_t images_max) {
    canaux_ = std::max<std::size_t>(1, canaux);
    capacite_ = std::min(images_max, echantillons_.size() / canaux_);
    ecrites_.store(compte, std::memory_order_relaxed);
    lues_.store(compte, std::memory_order_release);
  }

  // ---- Writer ----
  std::size_t place() const {
    return capacite_ - static_cast<std::size_t>(ecrites_.load(std::memory_order_relaxed) -
                                                lues_.load(std::memory_order_acquire));
  }
  // Appends up to `images` frames; answers how many fitted.
  std::size_t ecrire(const float* source, std::size_t images) {
    const std::uint64_t e = ecrites_.load(std::memory_order_relaxed);
    const std::size_t n = std::min(images, place());
    for (std::size_t i = 0; i < n; ++i) copier_image(source + i * canaux_, case_de(e + i));
    ecrites_.store(e + n, std::memory_order_release);
    return n;
  }

  // ---- Reader ----
  std::uint64_t lues() const { return lues_.load(std::memory_order_relaxed); }
  std::size_t disponibles() const {
    return static_cast<std::size_t>(ecrites_.load(std::memory_order_acquire) - lues_.load(std::memory_order_relaxed));
  }
  // Takes up to `images` frames into `dest`; answers how many.
  std::size_t lire(float* dest, std::size_t images) {
    const std::uint64_t l = lues_.load(std::memory_order_relaxed);
    const std::size_t n = std::min(images, disponibles());
    for (std::size_t i = 0; i < n; ++i) {
      const float* s = echantillons_.data() + case_de(l + i);
      std::copy(s, s + canaux_, dest + i * canaux_);
    }
    lues_.store(l + n, std::memory_order_release);
    return n;
  }

 private:
  std::size_t case_de(std::uint64_t image) const { return static_cast<std::size_t>(image % capacite_) * canaux_; }
  void copier_image(const float* s, std::size_t c) { std::copy(s, s + canaux_, echantillons_.data() + c); }

  std::vector<float> echantillons_;
  std::size_t canaux_ = 2;     // set while both sides are stopped
  std::size_t capacite_ = 1;   // frames; set while both sides are stopped
  std::atomic<std::uint64_t> ecrites_{0};
  std::atomic<std::uint64_t> lues_{0};
};

}  // namespace son
