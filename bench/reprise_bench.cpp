// What a corrupt or hostile record of a change of several files costs the start: the start's
// step that finishes records, on a data folder holding 100 MB of "[" under a record's name,
// against the same folder without it (wanted: under a second and under 50 MB more). Each start
// runs in a child process of its own, which reports its time and its peak resident memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "commun/tout_ou_rien.h"

#include "aide.h"

namespace fs = std::filesystem;

namespace {

struct Mesure {
  double secondes = -1;
  double pic_mio = -1;
};

// The start's step in a child: its own time and its peak resident memory.
Mesure reprendre_dans_un_enfant(const fs::path& dossier) {
  int tube[2];
  if (::pipe(tube) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(tube[0]);
    const auto debut = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(commun::reprendre_changements(dossier));
    Mesure m;
    m.secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    struct rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    m.pic_mio = static_cast<double>(u.ru_maxrss) / 1024.0;
    [[maybe_unused]] const auto n = ::write(tube[1], &m, sizeof m);
    ::_exit(0);
  }
  ::close(tube[1]);
  Mesure m;
  [[maybe_unused]] const auto n = ::read(tube[0], &m, sizeof m);
  ::close(tube[0]);
  ::waitpid(pid, nullptr, 0);
  return m;
}

// 100 MB of "[", written in pieces.
void poser_crochets(const fs::path& chemin) {
  std::ofstream f(chemin, std::ios::binary);
  const std::string morceau(1024 * 1024, '[');
  for (int i = 0; i < 100; ++i) f << morceau;
}

void BM_DemarrageAvecUneIntentionDeCentMo(benchmark::State& etat) {
  const fs::path sans = bench::dossier_bench("reprise-sans"), avec = bench::dossier_bench("reprise-avec");
  Mesure base, mesure;
  for (auto _ : etat) {
    etat.PauseTiming();
    poser_crochets(avec / "changement-en-cours-7.json");
    etat.ResumeTiming();
    base = reprendre_dans_un_enfant(sans);
    mesure = reprendre_dans_un_enfant(avec);
    etat.PauseTiming();
    for (const auto& f : fs::directory_iterator(avec))
      if (f.is_regular_file()) fs::remove(f.path());
    etat.ResumeTiming();
  }
  etat.counters["s_de_plus"] = mesure.secondes - base.secondes;
  etat.counters["Mio_de_plus"] = mesure.pic_mio - base.pic_mio;
  fs::remove_all(sans);
  fs::remove_all(avec);
}
BENCHMARK(BM_DemarrageAvecUneIntentionDeCentMo)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
