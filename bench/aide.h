// What the benchmarks of the shell share: a data folder of their own, silent WAV files, audio
// outputs that need no sound server (one that never mixes, one mixed by a thread of its own at
// the pace of a real stream), the program's state on 64 lamps, and a watcher that measures the
// longest wait for a lock as the output thread would meet it.
#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "appli/appli.h"
#include "son/mixeur.h"
#include "son/sortie_audio.h"

namespace bench {

using Horloge = std::chrono::steady_clock;

// The output cycle of the lamps (s): lock holds are given as a share of it.
inline constexpr double CYCLE = 0.033;

// An empty folder under the temporary folder, with "actes" and "musiques" in it.
std::filesystem::path dossier_bench(const char* nom);

// A mono 16-bit WAV of silence at 8000 Hz.
void ecrire_wav(const std::filesystem::path& chemin, double secondes);

// An audio output whose sinks are never mixed: they stay where they are put.
class SortieMuette final : public son::SortieAudio {
 public:
  son::OuEchec<std::shared_ptr<son::PuitsMusique>> creer_puits() override;
  void fermer() override {}

 private:
  std::shared_ptr<const son::HorlogeFlux> horloge_ = std::make_shared<son::HorlogeFlux>();
};

// An audio output mixed every 10 ms by its own thread, as a stream of 48 kHz stereo with no
// latency: musics advance and end in real time, and nothing is heard.
class SortieMixee final : public son::SortieAudio {
 public:
  SortieMixee();
  ~SortieMixee() override;
  son::OuEchec<std::shared_ptr<son::PuitsMusique>> creer_puits() override { return mixeur_.creer_puits(); }
  void fermer() override { mixeur_.fermer(); }

 private:
  son::Mixeur mixeur_;
  std::atomic<bool> fin_{false};
  std::thread fil_;
};

// The program's state on a folder: 64 lamps "l0".."l63" of type rgb3, the engine, `sortie`
// (a silent one by default).
std::shared_ptr<appli::Appli> appli_sur(const std::filesystem::path& dossier,
                                        std::shared_ptr<son::SortieAudio> sortie = nullptr);

// A thread that takes a lock over and over (`prendre` takes and releases it), as the output
// thread takes the engine once a cycle, and notes the longest wait since it was last asked,
// leaving out the samples during which it was itself preempted.
class Guetteur {
 public:
  explicit Guetteur(std::function<void()> prendre);
  ~Guetteur();
  Guetteur(const Guetteur&) = delete;
  Guetteur& operator=(const Guetteur&) = delete;
  double relever();

 private:
  void guetter();
  std::function<void()> prendre_;
  std::mutex verrou_;
  double plus_longue_ = 0;
  std::atomic<bool> fin_{false};
  std::thread fil_;
};

// The p99 and the max of `attentes` (seconds), as shares of the cycle.
struct RatiosDuCycle {
  double p99 = 0;
  double max = 0;
};
RatiosDuCycle ratios_du_cycle(std::vector<double> attentes);

}  // namespace bench
