// Helpers of the analysis tests: running the real peers (python3, sox, lame, flac, ffmpeg,
// aubio) and reading what they print.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "../donnees/aide_dossier.h"
#include "son/source_echantillons.h"

// Runs a shell command line built by the test (never from outside input); true on exit 0.
bool executer(const std::string& commande);
// What the command prints on its standard output ("" when it cannot run).
std::string sortie_de(const std::string& commande);
// The argument quoted for the shell.
std::string guillemets(std::string_view argument);

// A sample source over samples held in memory: given channel count, rate and length; blocks
// of at most `bloc` samples; throws after `panne_apres` samples when set.
class SourceEssai : public son::SourceEchantillons {
 public:
  SourceEssai(std::vector<std::int16_t> echantillons, std::uint16_t canaux, std::uint32_t frequence,
              std::optional<son::Duree> duree = std::nullopt, std::size_t bloc = 8192)
      : echantillons_(std::move(echantillons)), canaux_(canaux), frequence_(frequence), duree_(duree),
        bloc_(bloc) {}

  std::optional<std::size_t> panne_apres;

  std::optional<std::int16_t> echantillon_suivant() override {
    const auto b = bloc_suivant(1);
    if (b.empty()) return std::nullopt;
    return b[0];
  }
  std::span<const std::int16_t> bloc_suivant(std::size_t maximum) override {
    if (panne_apres && position_ >= *panne_apres) throw std::runtime_error("décodeur tombé");
    const std::size_t n = std::min(std::min(maximum, bloc_), echantillons_.size() - position_);
    std::span<const std::int16_t> b(echantillons_.data() + position_, n);
    position_ += n;
    return b;
  }
  std::size_t taille_bloc() const override { return bloc_; }
  std::uint16_t nombre_canaux() const override { return canaux_; }
  std::uint32_t frequence_echantillons() const override { return frequence_; }
  std::optional<son::Duree> duree_totale() const override { return duree_; }
  std::optional<std::string> se_placer(son::Duree) override { return "non"; }

 private:
  std::vector<std::int16_t> echantillons_;
  std::uint16_t canaux_;
  std::uint32_t frequence_;
  std::optional<son::Duree> duree_;
  std::size_t bloc_;
  std::size_t position_ = 0;
};

// A mono click track in 16-bit samples: 20 ms of a 1500 Hz sine fading over its last 15 ms,
// every 60/bpm s from `debut` seconds, `secondes` long; the click onsets in seconds.
struct ClicsEssai {
  std::vector<std::int16_t> echantillons;
  std::vector<double> debuts;
};
ClicsEssai clics_essai(std::uint32_t frequence, double bpm, double secondes, double debut = 0.0);

// How well beats found match reference times: each reference time after `depuis` s takes at
// most one found time within ±`tolerance` s (nearest first, in order); recall over the
// reference times, precision over the found ones, both after `depuis`.
struct Accord {
  double rappel = 0, precision = 0;
  double f() const { return rappel + precision > 0 ? 2 * rappel * precision / (rappel + precision) : 0; }
};
Accord accord(const std::vector<double>& reference, const std::vector<double>& trouves, double tolerance,
              double depuis);

// The times a peer prints, one number at the start of each line.
std::vector<double> temps_lus(const std::string& texte);

// A click track made with sox: 20 ms of a 1500 Hz sine fading over its last 15 ms, every
// round(60/bpm · rate) samples from 0, `clics` clicks, 16-bit mono at `frequence`; with a
// pink-noise bed at `bruit_db` dB when given. Answers the click onsets in seconds (exact to
// the sample), empty when sox failed.
std::vector<double> faire_clics_sox(const std::filesystem::path& fichier, std::uint32_t frequence, double bpm,
                                    int clics, std::optional<int> bruit_db = std::nullopt);
