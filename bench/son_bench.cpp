// Decoding a 4-minute music whole through `ouvrir_musique` (MP3, M4A, FLAC, WAV), against
// `ffmpeg -threads 1 -benchmark -i f -f null -` on the same file. Each case prints the CPU
// time of one whole decode and its ratio to ffmpeg's (user + system) time. Goal: ≤ 1.1×.
// The files are made once by sox, lame, flac and ffmpeg in a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "son/musique.h"

namespace fs = std::filesystem;

namespace {

std::string guillemets(const std::string& s) { return "'" + s + "'"; }

void executer(const std::string& ligne) {
  if (std::system(ligne.c_str()) != 0) throw std::runtime_error("failed: " + ligne);
}

// A temporary folder removed at the end of the run.
struct DossierTemporaire {
  fs::path chemin;
  ~DossierTemporaire() {
    std::error_code e;
    fs::remove_all(chemin, e);
  }
};

// The folder of the four files, made at the first use.
const fs::path& dossier() {
  static const DossierTemporaire d{[] {
    std::string modele = (fs::temp_directory_path() / "orvanel-son-bench-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp");
    const fs::path p = modele;
    const std::string wav = guillemets((p / "musique.wav").string());
    // Four minutes of stereo music-like sound: two sweeps over a quiet pink noise.
    executer("sox -n -r 44100 -c 2 -b 16 " + wav + " synth 240 sine 100-4000 sine 3000-200 synth 240 pinknoise mix vol 0.5");
    executer("lame --quiet -b 192 " + wav + " " + guillemets((p / "musique.mp3").string()));
    executer("flac --silent -f -o " + guillemets((p / "musique.flac").string()) + " " + wav);
    executer("ffmpeg -v error -y -i " + wav + " -c:a aac -b:a 192k " + guillemets((p / "musique.m4a").string()));
    return p;
  }()};
  return d.chemin;
}

// ffmpeg's own CPU time (user + system, seconds) for the whole decode, the lowest of three runs.
double temps_ffmpeg(const fs::path& fichier) {
  static std::map<fs::path, double> deja;
  if (auto it = deja.find(fichier); it != deja.end()) return it->second;
  double meilleur = 1e9;
  for (int i = 0; i < 3; ++i) {
    const std::string ligne =
        "ffmpeg -nostdin -threads 1 -benchmark -i " + guillemets(fichier.string()) + " -f null - 2>&1";
    FILE* f = ::popen(ligne.c_str(), "r");
    if (f == nullptr) throw std::runtime_error("popen");
    char tampon[512];
    double u = 0, s = 0;
    while (std::fgets(tampon, sizeof tampon, f) != nullptr)
      if (std::sscanf(tampon, "bench: utime=%lfs stime=%lfs", &u, &s) == 2) meilleur = std::min(meilleur, u + s);
    ::pclose(f);
  }
  deja[fichier] = meilleur;
  return meilleur;
}

double cpu_fil() {
  timespec t;
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void decoder_entier(benchmark::State& etat, const char* nom) {
  const fs::path fichier = dossier() / nom;
  const double reference = temps_ffmpeg(fichier);
  double cpu = 0;
  std::size_t echantillons = 0;
  for (auto _ : etat) {
    const double debut = cpu_fil();
    auto f = son::FichierOuvert::ouvrir(fichier);
    auto s = son::ouvrir_musique(std::move(std::get<son::FichierOuvert>(f)));
    if (auto* e = son::texte_echec(s)) {
      etat.SkipWithError(e->c_str());
      return;
    }
    auto& source = *std::get<std::unique_ptr<son::SourceEchantillons>>(s);
    echantillons = 0;
    for (;;) {
      const auto bloc = source.bloc_suivant(1 << 16);
      if (bloc.empty()) break;
      echantillons += bloc.size();
      benchmark::DoNotOptimize(bloc.data());
    }
    cpu += cpu_fil() - debut;
  }
  const double par_decodage = cpu / static_cast<double>(etat.iterations());
  etat.counters["cpu_s"] = par_decodage;
  etat.counters["ffmpeg_s"] = reference;
  etat.counters["rapport"] = par_decodage / reference;
  etat.counters["secondes"] = static_cast<double>(echantillons) / 2 / 44100;
  std::printf("%s: %.3f s CPU, ffmpeg %.3f s, ratio %.2fx (goal <= 1.1x)\n", nom, par_decodage, reference,
              par_decodage / reference);
}

}  // namespace

BENCHMARK_CAPTURE(decoder_entier, mp3, "musique.mp3")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(decoder_entier, m4a, "musique.m4a")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(decoder_entier, flac, "musique.flac")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(decoder_entier, wav, "musique.wav")->Unit(benchmark::kMillisecond)->Iterations(3);
