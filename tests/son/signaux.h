// Test signals made by the tests themselves (no audio files): the recipe's click track
// (20 ms of a 1500 Hz sine fading out over its last 15 ms, one every 0.5 s = 120 BPM) over a
// pink-noise bed, and square waves at a given level.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

namespace essai_son {

// Pink noise (Paul Kellet's filter over seeded uniform white noise) scaled to the given RMS.
inline std::vector<float> bruit_rose(std::size_t n, double rms, std::uint64_t graine = 7) {
  std::uint64_t etat = graine * 0x9E3779B97F4A7C15ull + 1;
  std::vector<double> v(n);
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, somme = 0;
  for (auto& x : v) {
    etat ^= etat << 13;
    etat ^= etat >> 7;
    etat ^= etat << 17;
    const double w = static_cast<double>(etat >> 11) * 0x1.0p-53 * 2.0 - 1.0;
    b0 = 0.99886 * b0 + w * 0.0555179;
    b1 = 0.99332 * b1 + w * 0.0750759;
    b2 = 0.96900 * b2 + w * 0.1538520;
    b3 = 0.86650 * b3 + w * 0.3104856;
    b4 = 0.55000 * b4 + w * 0.5329522;
    b5 = -0.7616 * b5 - w * 0.0168980;
    x = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
    b6 = w * 0.115926;
    somme += x * x;
  }
  const double k = rms / std::sqrt(somme / static_cast<double>(n));
  std::vector<float> r(n);
  for (std::size_t i = 0; i < n; ++i) r[i] = static_cast<float>(v[i] * k);
  return r;
}

struct PisteClics {
  std::vector<float> echantillons;
  std::vector<double> debuts;  // seconds: the onset of each click
};

// `clics` clicks at 120 BPM at rate f, the first at 0, over a pink bed at `bruit_db` dBFS RMS.
inline PisteClics piste_clics(std::uint32_t f, int clics, double bruit_db = -40.0) {
  const std::size_t periode = f / 2;
  PisteClics p;
  p.echantillons = bruit_rose(periode * static_cast<std::size_t>(clics), std::pow(10.0, bruit_db / 20.0));
  const std::size_t duree = f / 50, fondu = f * 15 / 1000;
  for (int c = 0; c < clics; ++c) {
    const std::size_t debut = periode * static_cast<std::size_t>(c);
    p.debuts.push_back(static_cast<double>(debut) / f);
    for (std::size_t i = 0; i < duree; ++i) {
      double a = std::sin(2 * M_PI * 1500.0 * static_cast<double>(i) / f);
      if (i >= duree - fondu) a *= static_cast<double>(duree - i) / static_cast<double>(fondu);
      p.echantillons[debut + i] = static_cast<float>(p.echantillons[debut + i] + a);
    }
  }
  return p;
}

// A square wave of amplitude 10^(db/20) (its mean square is the amplitude squared).
inline std::vector<float> carre(std::uint32_t f, double secondes, double db) {
  const float a = static_cast<float>(std::pow(10.0, db / 20.0));
  std::vector<float> v(static_cast<std::size_t>(secondes * f));
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = (i / 20) % 2 ? a : -a;
  return v;
}

}  // namespace essai_son
