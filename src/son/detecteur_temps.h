// The beat detector: cuts a mono stream into hops of about 23 ms, measures each
// hop's raw energy and its energy through a 250 Hz one-pole low-pass, and calls a hop a beat
// ("temps fort") when its low-passed energy stands out from the last 43 hops. Pure: shared by
// the listening thread (live sound) and the music analysis (whole files in blocks of 4096);
// the grouping of samples in blocks never changes the result.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

namespace son {

// The kind of input listened to (codes 0 and 1): the sound this PC plays, or a microphone.
enum class Entree : std::uint8_t { sortie = 0, micro = 1 };

// The floor unit of an input: 10^-5 for a microphone, 10^-9 for the PC's own sound.
inline constexpr double plancher_micro = 0.00001;
inline constexpr double plancher_sortie = 0.000000001;
double plancher_entree(Entree entree);

// The thresholds a sensitivity gives.
struct ParametresDetecteur {
  double ecarts = 1.5;
  double rapport = 1.3;
  double plancher_relatif = 1.0;
  bool operator==(const ParametresDetecteur&) const = default;
};

// What the detector says at the end of a hop: the mean of the squared raw samples, whether
// the hop is a beat, and the beat's strength (0.35 to 1; meaningful only for a beat).
struct JugementPas {
  double energie = 0;
  bool temps_fort = false;
  double force = 0;
};

inline constexpr std::size_t pas_historique = 43;      // hops kept (about 1 s)
inline constexpr std::uint64_t pas_rodage = 20;        // hops before the first possible beat
inline constexpr double deux_pi_250 = 1570.7963267948965;  // 2π·250 Hz

// The caller may replace `ecarts`, `rapport` and `plancher`
// between two samples; history and counters stay.
struct DetecteurTemps {
  std::optional<std::uint64_t> dernier_temps_fort;  // `echantillons_vus` at the end of the last beat's hop
  double coef_passe_bas = 1;
  double passe_bas = 0;
  std::uint64_t taille_pas = 1;   // samples per hop, at least 1
  std::uint64_t refractaire = 0;  // minimum samples from one beat to the next
  std::uint64_t dans_pas = 0;
  double somme_basse = 0;  // squares of the filtered samples of the current hop
  double somme_pleine = 0;  // squares of the raw samples of the current hop
  std::array<double, pas_historique> historique{};  // filtered energies of the last hops
  std::uint64_t nombre = 0;    // entries of `historique` filled, 0..43
  std::uint64_t position = 0;  // next slot to write, 0..42
  std::uint64_t echantillons_vus = 0;
  double plancher = 0;  // minimum raw energy of a beat's hop
  double ecarts = 0;    // standard deviations above the mean
  double rapport = 0;   // minimum ratio of a beat's filtered energy to the mean
};

// The thresholds of a sensitivity, first bounded as the saved listening choice bounds it
// (`donnees::sensibilite_bornee`: 5 when absent or not finite, else rounded and clamped to
// 1..10): b from the sensitivity's table, ecarts 1.5·b, rapport 1 + 0.3·b, plancher_relatif b².
ParametresDetecteur parametres_detecteur(std::optional<double> sensibilite);

// A fresh detector for sample rate f (0 is taken as 1).
DetecteurTemps creer_detecteur(std::uint32_t f, double ecarts, double rapport, double plancher);

// Ends the current hop and judges it. Called by `ajouter_echantillon` only.
JugementPas juger_temps_fort(DetecteurTemps& d);

// Adds one sample (a NaN or infinite one counts as silence); at the end of a hop answers the
// hop's judgement, else nothing.
inline std::optional<JugementPas> ajouter_echantillon(DetecteurTemps& d, float x) {
  const double v = std::isfinite(x) ? static_cast<double>(x) : 0.0;
  d.passe_bas = d.passe_bas + (v - d.passe_bas) * d.coef_passe_bas;
  d.somme_basse += d.passe_bas * d.passe_bas;
  d.somme_pleine += v * v;
  d.dans_pas += 1;
  d.echantillons_vus += 1;
  if (d.dans_pas == d.taille_pas) return juger_temps_fort(d);
  return std::nullopt;
}

// A block of samples in order, calling `sur_pas(index in the block, judgement)` at each hop's
// end. The same beats come out whatever the block sizes: the state carries over.
template <class F>
void ajouter_bloc(DetecteurTemps& d, std::span<const float> bloc, F&& sur_pas) {
  for (std::size_t i = 0; i < bloc.size(); ++i)
    if (auto j = ajouter_echantillon(d, bloc[i])) sur_pas(i, *j);
}

}  // namespace son
