// A private PulseAudio daemon for one test (its own runtime folder, a null sink "spk" at
// 48000 Hz described "Essai", the default output), the test's process pointed at it through
// PULSE_SERVER; a recorder of the sink's monitor (`parec --latency-msec=5`) that stamps each
// sample with the moment it was heard; tone files with a distinct tone each second, and the
// search of a tone in a window.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "aide_son.h"

namespace essai {

using Instant = std::chrono::steady_clock::time_point;

// The daemon is a child of the thread that builds it (keep that thread alive as long as the
// daemon: the test's main thread) and never outlives the test's process: it is stopped by the
// destructor (woken first, should a test have stopped it), and the kernel kills it when the
// process ends any other way (a failed assertion that aborts, a crash, a kill).
class DemonPulse {
 public:
  DemonPulse();
  ~DemonPulse();
  DemonPulse(const DemonPulse&) = delete;
  DemonPulse& operator=(const DemonPulse&) = delete;
  bool pret() const { return pret_; }
  pid_t pid() const { return pid_; }
  const std::filesystem::path& dossier() const { return dossier_.chemin(); }  // its runtime folder
  std::string serveur() const;  // "unix:<socket>"
  // Runs `pactl <arguments>` against this daemon (given up after 5 s: the daemon may be stopped);
  // its exit code, its standard output going to `sortie` when given.
  int pactl(const std::vector<std::string>& arguments, const std::filesystem::path& sortie = {}) const;
  // The same, answering the standard output without its trailing spaces and line ends.
  std::string pactl_texte(const std::vector<std::string>& arguments) const;
  void decharger_puits();  // unloads the null sink
  void charger_puits();    // loads it again

 private:
  Dossier dossier_;
  pid_t pid_ = -1;
  bool pret_ = false;
};

// Records the monitor of "spk" as mono 48000 Hz 16-bit.
class Enregistreur {
 public:
  explicit Enregistreur(const DemonPulse& demon);
  ~Enregistreur();
  // The samples so far and the moment sample 0 was heard.
  std::vector<std::int16_t> echantillons() const;
  Instant debut() const;
  Instant quand(std::size_t indice) const;

 private:
  void lire();
  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread fil_;
  mutable std::mutex verrou_;
  std::vector<std::int16_t> echantillons_;
  bool debut_connu_ = false;
  Instant debut_{};
};

constexpr int frequence_essai = 48000;
// The tone of second k of a tone file.
double tonalite(int k);
// A mono 48000 Hz WAV of `secondes` seconds, second k a sine of `tonalite(k)` at amplitude 0.5.
void ecrire_tonalites(const std::filesystem::path& chemin, int secondes);

// Where in `e` (sample index) second k gives way to k + 1, searched in [debut, fin): the
// centre of the first 10 ms window where tone k+1 is stronger than tone k (after tone k was
// heard alone); -1 when not found.
long frontiere(const std::vector<std::int16_t>& e, int k, std::size_t debut, std::size_t fin);
// The strength of a tone over a window (Goertzel power, per sample).
double puissance(const std::vector<std::int16_t>& e, double frequence, std::size_t debut, std::size_t n);
double efficace(const std::vector<std::int16_t>& e, std::size_t debut, std::size_t n);  // RMS
// The RMS of what was heard over a window, leaving out the 10 ms blocks of pure silence a
// loaded machine leaves when the server runs dry; 0 when everything was silent.
double efficace_entendue(const std::vector<std::int16_t>& e, std::size_t debut, std::size_t n);

}  // namespace essai
