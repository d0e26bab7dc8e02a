// The music analysis, cold (no cache), on 4-minute files made here with sox, lame, flac and
// ffmpeg: WAV, FLAC, MP3 and M4A at 44.1 and 48 kHz. Each case reports the seconds of music
// analysed per CPU second ("x_temps_reel"; goal: 200 or more on MP3) and its ratio to
// `aubioonset -M 0.28` run on the same file in the same run ("x_aubio", the child's CPU time
// from wait4; goal: 2 or more). A cache hit is timed apart (goal: under 10 ms).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyse/cache_analyse.h"
#include "analyse/calcul_analyse.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double SECONDES_MUSIQUE = 240.0;

// The folder of the benchmark's music files, removed at exit.
struct Dossier {
  fs::path chemin;
  Dossier() {
    std::string modele = (fs::temp_directory_path() / "orvanel-bench-analyse-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp");
    chemin = modele;
  }
  ~Dossier() {
    std::error_code e;
    fs::remove_all(chemin, e);
  }
};

Dossier& dossier() {
  static Dossier d;
  return d;
}

void lancer(const std::string& commande) {
  if (std::system(commande.c_str()) != 0) throw std::runtime_error("a échoué : " + commande);
}

// A 4-minute click track at 125 BPM over a −40 dB pink-noise bed, in the asked format.
fs::path musique(const std::string& format, int frequence) {
  static std::map<std::string, fs::path> faites;
  const std::string r = std::to_string(frequence);
  const std::string cle = format + r;
  if (auto it = faites.find(cle); it != faites.end()) return it->second;
  const fs::path d = dossier().chemin;
  const std::string wav = (d / ("clics" + r + ".wav")).string();
  if (!fs::exists(wav)) {
    lancer("cd '" + d.string() + "' && sox -r " + r + " -n -c 2 -b 16 clic.wav synth 0.02 sine 1500 fade 0 0.02 0.015 pad 0 0.46"
           " && sox clic.wav clics-nus.wav repeat 499 && sox -r " + r + " -n -c 2 -b 16 bruit.wav synth 240 pinknoise vol -40dB"
           " && sox -m -v 0.9 clics-nus.wav -v 1 bruit.wav '" + wav + "' trim 0 240");
  }
  fs::path f = d / ("clics" + r + "." + format);
  if (format == "flac") lancer("flac -s -f -o '" + f.string() + "' '" + wav + "'");
  if (format == "mp3") lancer("lame --quiet -b 192 '" + wav + "' '" + f.string() + "'");
  if (format == "m4a") lancer("ffmpeg -v error -y -i '" + wav + "' -c:a aac -b:a 192k '" + f.string() + "'");
  faites[cle] = f;
  return f;
}

double secondes_cpu_du_processus() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The CPU seconds (user + system) of `aubioonset -M 0.28 -i <f>`, from wait4.
double secondes_cpu_aubio(const fs::path& f) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string chemin = f.string();
  std::vector<char*> args = {const_cast<char*>("aubioonset"), const_cast<char*>("-M"), const_cast<char*>("0.28"),
                             const_cast<char*>("-i"), chemin.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "aubioonset", &actions, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("aubioonset ne démarre pas");
  posix_spawn_file_actions_destroy(&actions);
  int statut = 0;
  rusage r{};
  ::wait4(pid, &statut, 0, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

void analyser_froid(benchmark::State& etat, const std::string& format, int frequence) {
  const fs::path f = musique(format, frequence);
  const fs::path cache = analyse::chemin_cache_analyse(f, analyse::nom_de_musique(f));
  double cpu = 0;
  for (auto _ : etat) {
    fs::remove(cache);
    const double avant = secondes_cpu_du_processus();
    auto issue = analyse::calculer_analyse(f, [](std::optional<double>) {});
    cpu += secondes_cpu_du_processus() - avant;
    if (son::texte_echec(issue)) etat.SkipWithError(son::texte_echec(issue)->c_str());
    benchmark::DoNotOptimize(issue);
  }
  const double par_analyse = cpu / static_cast<double>(etat.iterations());
  const double aubio = secondes_cpu_aubio(f);
  etat.counters["x_temps_reel"] = SECONDES_MUSIQUE / par_analyse;
  etat.counters["x_aubio"] = aubio / par_analyse;
  etat.counters["s_cpu"] = par_analyse;
  etat.counters["s_cpu_aubio"] = aubio;
}

void cache_chaud(benchmark::State& etat) {
  const fs::path f = musique("mp3", 44100);
  (void)analyse::calculer_analyse(f, [](std::optional<double>) {});
  for (auto _ : etat) {
    auto issue = analyse::calculer_analyse(f, [](std::optional<double>) {});
    benchmark::DoNotOptimize(issue);
  }
}

}  // namespace

BENCHMARK_CAPTURE(analyser_froid, wav_44100, std::string("wav"), 44100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(analyser_froid, wav_48000, std::string("wav"), 48000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(analyser_froid, flac_44100, std::string("flac"), 44100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(analyser_froid, flac_48000, std::string("flac"), 48000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(analyser_froid, mp3_44100, std::string("mp3"), 44100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(analyser_froid, mp3_48000, std::string("mp3"), 48000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(analyser_froid, m4a_44100, std::string("m4a"), 44100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(analyser_froid, m4a_48000, std::string("m4a"), 48000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(cache_chaud)->Unit(benchmark::kMillisecond);
