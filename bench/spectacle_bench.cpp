// The acts' costs: the act list of 200 acts of 500 cue marks each; a saved change of an act of
// 64 lanes and 4000 blocks (wanted under 100 ms); preparing the frames of a one-hour
// frame file at 30 steps a second, with the peak memory of a process that does only that; the
// longest hold of the engine lock by a trial, a saved change, a play or pause and an opening,
// as a ratio of the 33 ms output cycle (p99 and max; wanted under 1 %).
//
// Musics play on an output that mixes nothing (no sound server is needed): only the locks and
// the files are measured.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "appli/appli.h"
#include "commandes/spectacle_edition.h"
#include "commandes/spectacle_jeu.h"
#include "lampes/bibliotheque_fiches.h"
#include "moteur/moteur_partage.h"
#include "moteur/reglage_json.h"
#include "son/sortie_audio.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/fichier_acte.h"
#include "spectacle/piste.h"

#include "aide.h"

namespace fs = std::filesystem;
using bench::appli_sur;
using bench::dossier_bench;
using bench::ecrire_wav;

namespace {

moteur::Reglage reglage(int k) {
  moteur::Reglage r;
  r.allumee = true;
  r.couleur = {static_cast<std::uint8_t>(k * 7), 100, static_cast<std::uint8_t>(255 - k), 0};
  r.force = 90;
  r.effet = static_cast<moteur::Effet>(k % 8);
  return r;
}

spectacle::Acte acte_de_reperes(const std::string& id, int reperes) {
  spectacle::Acte a;
  a.id = id;
  a.nom = "Acte " + id;
  a.musique = "m.wav";
  a.duree = 240;
  a.aLaMain = true;
  for (int k = 0; k < reperes; ++k)
    a.reperes.push_back({0.4 * k, "Repère", {{"l1", reglage(k)}, {"l2", reglage(k + 1)}}, 0.5});
  return a;
}

// 64 lanes of 62 or 63 blocks: 4000 blocks.
std::vector<spectacle::Voie> voies_pleines(int decalage) {
  std::vector<spectacle::Voie> voies;
  int total = 0;
  for (int v = 0; v < 64; ++v) {
    spectacle::Voie voie;
    voie.id = "v" + std::to_string(v);
    voie.lampes = {"l" + std::to_string(v)};
    const int n = v < 32 ? 63 : 62;
    for (int b = 0; b < n && total < 4000; ++b, ++total) {
      spectacle::Bloc bloc;
      bloc.id = "b" + std::to_string(total);
      bloc.debut = 3.0 * b + 0.001 * decalage;
      bloc.duree = 2;
      bloc.reglage = reglage(b + v);
      bloc.arrivee = 0.3;
      bloc.depart = 0.3;
      voie.blocs.push_back(bloc);
    }
    voies.push_back(std::move(voie));
  }
  return voies;
}

void BM_actes(benchmark::State& state) {
  const fs::path d = dossier_bench("liste");
  for (int k = 0; k < 200; ++k) spectacle::ecrire_acte(d, acte_de_reperes("perso-" + std::to_string(k), 500));
  for (auto _ : state) benchmark::DoNotOptimize(spectacle::resumes_actes(spectacle::lister_actes(d)));
  fs::remove_all(d);
}
BENCHMARK(BM_actes)->Unit(benchmark::kMillisecond);

void BM_modifier_acte(benchmark::State& state) {
  const fs::path d = dossier_bench("modifier");
  ecrire_wav(d / "musiques/m.wav", 240);
  spectacle::ecrire_acte(d, acte_de_reperes("perso-1", 50));
  auto appli = appli_sur(d);
  spectacle::installer_acte(*appli, "perso-1");
  int k = 0;
  for (auto _ : state) {
    spectacle::Modification m;
    m.id = "perso-1";
    m.voies = voies_pleines(++k % 2);  // alternately, so that every change writes
    state.PauseTiming();
    spectacle::Modification copie = m;
    state.ResumeTiming();
    benchmark::DoNotOptimize(spectacle::modifier_acte(*appli, std::move(copie)));
  }
  state.counters["ratio_du_budget_100ms"] =
      benchmark::Counter(0.1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  fs::remove_all(d);
}
BENCHMARK(BM_modifier_acte)->Unit(benchmark::kMillisecond);

// One hour at 30 steps a second, about a kilobyte a step.
void ecrire_piste_d_une_heure(const fs::path& chemin) {
  std::ofstream f(chemin, std::ios::binary);
  f << "{\"pas\":[";
  for (int s = 0; s < 3600 * 30; ++s) {
    if (s) f << ',';
    f << '[' << s / 30.0 << ",0.0333,[";
    for (int c = 0; c < 96; ++c) f << (c ? "," : "") << '[' << (s * 5 + c * 5) % 512 << ',' << (s + c) % 256 << ",1]";
    f << "]]";
  }
  f << "]}";
}

// The peak resident memory (MiB) of a child process that only prepares these frames.
double pic_memoire_preparer(const fs::path& dossier) {
  int tube[2];
  if (::pipe(tube) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(tube[0]);
    benchmark::DoNotOptimize(spectacle::lire_trames(dossier, "heure"));
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    const double mio = static_cast<double>(u.ru_maxrss) / 1024.0;
    [[maybe_unused]] const auto n = ::write(tube[1], &mio, sizeof mio);
    ::_exit(0);
  }
  ::close(tube[1]);
  double mio = -1;
  [[maybe_unused]] const auto n = ::read(tube[0], &mio, sizeof mio);
  ::close(tube[0]);
  int etat;
  ::waitpid(pid, &etat, 0);
  return mio;
}

void BM_preparer_trames_une_heure(benchmark::State& state) {
  const fs::path d = dossier_bench("trames");
  ecrire_piste_d_une_heure(spectacle::chemin_piste(d, "heure"));
  for (auto _ : state) benchmark::DoNotOptimize(spectacle::lire_trames(d, "heure"));
  state.counters["taille_fichier_Mio"] = static_cast<double>(fs::file_size(spectacle::chemin_piste(d, "heure"))) / 1048576.0;
  state.counters["pic_memoire_Mio"] = pic_memoire_preparer(d);
  fs::remove_all(d);
}
BENCHMARK(BM_preparer_trames_une_heure)->Unit(benchmark::kMillisecond)->Iterations(2);

template <class F>
void mesurer_verrou(benchmark::State& state, appli::Appli& appli, F operation) {
  std::vector<double> attentes;
  {
    bench::Guetteur g([&appli] { auto m = appli.moteur_salle->verrouiller(); });
    int k = 0;
    for (auto _ : state) {
      g.relever();
      operation(++k);
      attentes.push_back(g.relever());
    }
  }
  const bench::RatiosDuCycle ratios = bench::ratios_du_cycle(std::move(attentes));
  state.counters["p99_ratio_du_cycle"] = ratios.p99;
  state.counters["max_ratio_du_cycle"] = ratios.max;
}

struct Scene {
  fs::path d;
  std::shared_ptr<appli::Appli> appli;
  explicit Scene(const char* nom) : d(dossier_bench(nom)) {
    ecrire_wav(d / "musiques/m.wav", 240);
    spectacle::Acte a = acte_de_reperes("perso-1", 100);
    spectacle::ecrire_acte(d, a);
    spectacle::ecrire_pistes(d, "perso-1", voies_pleines(0));
    a.id = "perso-2";
    spectacle::ecrire_acte(d, a);
    appli = appli_sur(d);
    spectacle::installer_acte(*appli, "perso-1");
    spectacle::suivre_acte(*appli, "perso-1");
  }
  ~Scene() {
    appli.reset();
    fs::remove_all(d);
  }
};

void BM_verrou_essayer_acte(benchmark::State& state) {
  Scene s("essayer");
  mesurer_verrou(state, *s.appli, [&](int k) {
    spectacle::Modification m;
    m.id = "perso-1";
    m.voies = voies_pleines(k % 2);
    spectacle::essayer_acte(*s.appli, m);
  });
}
BENCHMARK(BM_verrou_essayer_acte)->Iterations(100);

void BM_verrou_modifier_acte(benchmark::State& state) {
  Scene s("modifier-verrou");
  mesurer_verrou(state, *s.appli, [&](int k) {
    spectacle::Modification m;
    m.id = "perso-1";
    m.voies = voies_pleines(k % 2);
    spectacle::modifier_acte(*s.appli, std::move(m));
  });
}
BENCHMARK(BM_verrou_modifier_acte)->Iterations(100);

void BM_verrou_lecture_acte(benchmark::State& state) {
  Scene s("lecture");
  mesurer_verrou(state, *s.appli, [&](int k) { spectacle::lecture_acte(*s.appli, k % 2 == 1); });
}
BENCHMARK(BM_verrou_lecture_acte)->Iterations(1000);

void BM_verrou_installer_acte(benchmark::State& state) {
  Scene s("installer");
  mesurer_verrou(state, *s.appli, [&](int k) {
    spectacle::installer_acte(*s.appli, k % 2 ? "perso-1" : "perso-2");
    spectacle::lecture_acte(*s.appli, true);
  });
}
BENCHMARK(BM_verrou_installer_acte)->Iterations(50);

// The watcher alone, for 100 ms a turn: what the machine's load adds to every case above.
void BM_verrou_bruit_de_fond(benchmark::State& state) {
  Scene s("bruit");
  mesurer_verrou(state, *s.appli, [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
}
BENCHMARK(BM_verrou_bruit_de_fond)->Iterations(50);

}  // namespace
