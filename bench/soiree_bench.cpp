// Evenings: reading a 300-piece evening file, and the view of it that `lire_soiree` answers
// (300 act headers read, 300 music files checked), in a temporary data folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "soiree/fichier_soiree.h"
#include "soiree/vue_soiree.h"
#include "son/dossier_musiques.h"
#include "spectacle/acte.h"
#include "spectacle/fichier_acte.h"

namespace fs = std::filesystem;

namespace {

// A data folder holding "soiree-1" of 300 pieces, each with its act and a music file.
struct Salle {
  fs::path dossier;
  Salle() {
    char modele[] = "/tmp/soiree-bench-XXXXXX";
    dossier = ::mkdtemp(modele);
    fs::create_directories(son::dossier_musiques(dossier));
    std::ofstream(son::dossier_musiques(dossier) / "a.wav") << "RIFF";
    soiree::Soiree s = soiree::nouvelle_soiree();
    s.id = "soiree-1";
    s.nom = "Trois cents";
    for (int i = 0; i < 300; ++i) {
      spectacle::Acte a;
      a.id = "morceau-" + std::to_string(i);
      a.nom = "Morceau " + std::to_string(i);
      a.musique = "a.wav";
      a.duree = 180.5;
      a.aLaMain = true;
      spectacle::ecrire_acte(dossier, a);
      soiree::Morceau m;
      m.acte = a.id;
      m.duree = 180.5 + i;
      m.synchro = i % 2 == 0;
      s.morceaux.push_back(m);
    }
    soiree::ecrire_soiree(dossier, s);
  }
  ~Salle() { fs::remove_all(dossier); }
};

void LireSoiree300(benchmark::State& state) {
  static Salle salle;
  for (auto _ : state) benchmark::DoNotOptimize(soiree::lire_fichier_soiree(salle.dossier, "soiree-1"));
}
BENCHMARK(LireSoiree300)->Unit(benchmark::kMillisecond);

void VoirSoiree300(benchmark::State& state) {
  static Salle salle;
  const soiree::Soiree s = std::get<soiree::Soiree>(soiree::lire_fichier_soiree(salle.dossier, "soiree-1"));
  for (auto _ : state) benchmark::DoNotOptimize(soiree::voir_soiree(salle.dossier, s, std::nullopt, 2));
}
BENCHMARK(VoirSoiree300)->Unit(benchmark::kMillisecond);

}  // namespace
