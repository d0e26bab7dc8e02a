// The synchro proposal (`calculer_synchro`) on rooms of 8, 32 and 64 lamps of mixed kinds
// (colour, bar of lights, wheel, single hue, moving head with arms) and on danceable musics of
// 1, 4 and 20 minutes, intensity "normale" and "forte". Each case prints ms per call, the
// blocks of the lanes before cleaning, the attempt kept (1 to 4) and the answer's size.
// Goal: under 100 ms for 64 lamps on 4 minutes, on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analyse/synchro.h"
#include "analyse/synchro_json.h"

using namespace analyse;

namespace {

// Beats every 0.48 s with a strong first beat of four, peaks with a loud half of every
// minute and a little noise, as a decoded dance track gives them.
Analyse musique(double minutes) {
  Analyse a;
  a.format = 1;
  a.duree = minutes * 60;
  a.pas = 0.02;
  std::mt19937 hasard(7);
  std::uniform_int_distribution<int> bruit(-12, 12);
  for (double t = 0; t < a.duree; t += a.pas) {
    const int niveau = std::fmod(t, 60.0) >= 30 ? 230 : 110;
    a.cretes.push_back(static_cast<std::uint8_t>(std::clamp(niveau + bruit(hasard), 0, 255)));
  }
  for (std::size_t i = 0; 0.25 + 0.48 * static_cast<double>(i) < a.duree; ++i) {
    a.temps.push_back(std::round((0.25 + 0.48 * static_cast<double>(i)) * 1000) / 1000);
    a.forces.push_back(i % 4 == 0 ? 240 : 150);
  }
  return a;
}

std::vector<LampeSynchro> salle(std::size_t n) {
  std::vector<LampeSynchro> lampes;
  for (std::size_t i = 0; i < n; ++i) {
    LampeSynchro l;
    l.id = "lampe-" + std::to_string(i);
    l.nom = "Lampe " + std::to_string(i);
    l.zones = 1;
    l.rang = i / 5;
    switch (i % 5) {
      case 1: l.zones = 8; break;
      case 2:
        l.couleur = ModeCouleur::roue;
        l.roue = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {150, 0, 255, 0}, {60, 60, 60, 255}};
        break;
      case 3: l.couleur = ModeCouleur::aucune; break;
      case 4:
        l.pointe = true;
        l.bras = 2;
        break;
      default: break;
    }
    lampes.push_back(std::move(l));
  }
  return lampes;
}

void BM_Synchro(benchmark::State& state) {
  const auto lampes = salle(static_cast<std::size_t>(state.range(0)));
  const Analyse a = musique(static_cast<double>(state.range(1)));
  ChoixSynchro choix;
  choix.intensite = state.range(2) != 0 ? "forte" : "normale";
  TraceSynchro trace;
  std::size_t taille = 0;
  for (auto _ : state) {
    auto r = calculer_synchro(a, lampes, choix, false, trace);
    if (auto* p = std::get_if<PropositionSynchro>(&r)) taille = ecrire_proposition(*p).size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["blocs"] = static_cast<double>(trace.blocs);
  state.counters["essai"] = trace.essai;
  state.counters["octets"] = static_cast<double>(taille);
}

}  // namespace

BENCHMARK(BM_Synchro)
    ->ArgNames({"lampes", "minutes", "forte"})
    ->ArgsProduct({{8, 32, 64}, {1, 4, 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
