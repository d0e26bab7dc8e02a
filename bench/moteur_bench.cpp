// The engine's frame computation on full universes, against the 33 ms output cycle:
// 170 three-channel lamps with effects; 32 moving heads with zones, arms, movements and
// wheel; a room with strobe, rhythm and rotations running (and the rhythm alone).
// Each case prints ns per frame and the share of the output cycle it takes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lampes/bibliotheque_fiches.h"
#include "lampes/fiches_integrees.h"
#include "moteur/moteur.h"

using namespace moteur;

namespace {

constexpr double CYCLE = 0.033;

// A 16-channel moving head: pan and tilt on 16 bits, intensity, wheel, patterns, two arms
// and two colour zones.
lampes::Profil tete_a_zones() {
  using R = lampes::RoleCanal;
  lampes::Profil p = lampes::fiches_integrees()[10];  // the built-in lyre: its wheel and patterns
  p.id = "teteZones";
  p.canaux = {{"Pan", R::pan, 0, 0},       {"Pan fin", R::panFin, 0, 0},   {"Tilt", R::tilt, 0, 0},
              {"Tilt fin", R::tiltFin, 0, 0}, {"Intensité", R::intensite, 0, 0}, {"Roue", R::roueCouleurs, 0, 0},
              {"Motifs", R::motifs, 0, 0}, {"Bras 1", R::tilt, 1, 0},      {"Bras 2", R::tilt, 2, 0},
              {"R1", R::rouge, 1, 0},      {"V1", R::vert, 1, 0},          {"B1", R::bleu, 1, 0},
              {"R2", R::rouge, 2, 0},      {"V2", R::vert, 2, 0},          {"B2", R::bleu, 2, 0},
              {"Macro", R::interdit, 0, 0}};
  return p;
}

const lampes::BibliothequeFiches& bibliotheque() {
  static const lampes::BibliothequeFiches b = lampes::construire_bibliotheque({tete_a_zones()});
  return b;
}

std::string nom(const char* prefixe, int k) {
  std::string s(prefixe);
  s += std::to_string(k);
  return s;
}

Reglage reglage_numero(int k) {
  Reglage r;
  r.allumee = true;
  r.couleur = {static_cast<std::uint8_t>(k * 40), 200, static_cast<std::uint8_t>(255 - k * 13), 30};
  r.force = 90;
  r.effet = static_cast<Effet>(k % 8);
  r.vitesse = static_cast<float>(1 + k % 10);
  r.passage = 0.4f;
  r.passageSansNoir = k % 2 == 0;
  r.mouvement = static_cast<Mouvement>(1 + k % 5);
  r.vitesseMouvement = 6;
  r.bras = k % 2 == 0 ? Bras::vague : Bras::ciseaux;
  r.dessin = static_cast<Dessin>(k % 5);
  r.motif = static_cast<std::uint8_t>(k % 8);
  return r;
}

// Frames one cycle apart, from a room already lit.
void mesurer(benchmark::State& state, Moteur& m) {
  double t = 2.0;
  m.eteindre(false);
  for (double s = 0; s < t; s += CYCLE) m.calculer_trame(s);
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.calculer_trame(t));
    t += CYCLE;
  }
  state.counters["ns_par_trame"] =
      benchmark::Counter(1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["ratio_du_cycle_33ms"] =
      benchmark::Counter(CYCLE, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A room with lamps of one type side by side, each with its own settings.
class Salle {
 public:
  void ajouter(const std::string& id, const char* profil, std::uint16_t canaux, int k) {
    lampes_.push_back(lampes::LampeLue{id, id, profil, adresse_, 1});
    scene_[id] = reglage_numero(k);
    adresse_ = static_cast<std::uint16_t>(adresse_ + canaux);
  }
  void rangee(const char* prefixe, const char* profil, std::uint16_t canaux, int nombre) {
    for (int k = 0; k < nombre; ++k) ajouter(nom(prefixe, k), profil, canaux, k);
  }
  Moteur moteur() const { return creer_moteur(lampes_, bibliotheque(), scene_, 1.0); }

 private:
  std::vector<lampes::LampeLue> lampes_;
  Scene scene_;
  std::uint16_t adresse_ = 1;
};

// A row of lamps of one type filling the universe.
void BM_rangee(benchmark::State& state, const char* prefixe, const char* profil, std::uint16_t canaux, int nombre) {
  Salle salle;
  salle.rangee(prefixe, profil, canaux, nombre);
  Moteur m = salle.moteur();
  mesurer(state, m);
}
BENCHMARK_CAPTURE(BM_rangee, 170_lampes_rvb_a_effets, "rvb", "rgb3", 3, 170);
BENCHMARK_CAPTURE(BM_rangee, 32_tetes_zones_bras_roue, "tete", "teteZones", 16, 32);

// 8 lyres, 8 spiders, 8 double heads, 8 heads with zones and 52 RGB projectors (512
// channels), each mover with rotations running, its gait set, the rhythm beating.
Moteur salle_tournante(bool strobe) {
  Salle salle;
  for (int k = 0; k < 8; ++k) {
    salle.ajouter(nom("lyre", k), "lyre", 11, k);
    salle.ajouter(nom("araignee", k), "mini4", 16, k);
    salle.ajouter(nom("double", k), "doubleHead", 15, k);
    salle.ajouter(nom("tete", k), "teteZones", 16, k);
  }
  salle.rangee("rvb", "rgb3", 3, 52);
  Moteur m = salle.moteur();
  moteur::Allures allures;
  moteur::Allure double_tete;
  double_tete.vitesses = {{"gaucheDroite", 7.0f}};
  double_tete.ampleur = 0.8f;
  double_tete.boutons = {{"deuxTetes", 2}};
  moteur::Allure araignee;
  araignee.vitesses = {{"bras1", 4.0f}, {"pied", 2.0f}};
  araignee.ampleur = 0.6f;
  for (int k = 0; k < 8; ++k) {
    m.basculer_rotation(nom("lyre", k), "cercle");
    m.basculer_rotation(nom("araignee", k), "pied");
    m.basculer_rotation(nom("araignee", k), "bras1");
    m.basculer_rotation(nom("araignee", k), "bras3");
    m.basculer_rotation(nom("double", k), "deuxTetes");
    m.basculer_rotation(nom("double", k), "gaucheDroite");
    m.basculer_rotation(nom("tete", k), "brasCiseaux");
    allures[nom("double", k)] = double_tete;
    allures[nom("araignee", k)] = araignee;
  }
  m.remplacer_allures(allures);
  m.lancer_rythme(0.0, SourceRythme::pc, std::nullopt);
  m.battre(SourceRythme::pc, 0.9);
  m.tenir_rythme(8.0);
  if (strobe) m.regler_strobe(10.0);
  return m;
}

void BM_salle(benchmark::State& state, bool strobe) {
  Moteur m = salle_tournante(strobe);
  mesurer(state, m);
}
BENCHMARK_CAPTURE(BM_salle, strobe_rythme_rotations, true);
BENCHMARK_CAPTURE(BM_salle, rythme_rotations, false);

}  // namespace
