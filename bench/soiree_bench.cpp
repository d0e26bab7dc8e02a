// Evenings: reading a 300-piece evening file, and the view of it that `lire_soiree` answers
// (300 act headers read, 300 music files checked), in a temporary data folder. Then the evening
// in play, on an engine of 64 lamps: the gap from the end of a piece's music (its output has
// nothing queued any more) to the engine holding the next piece, as a share of the 33 ms output cycle (goal: at most the follower's 50 ms
// sleep plus one cycle), with the follower running as the thread "enchainement" does on an
// output mixed in real time; and the longest hold of the evening slot and of the engine lock by
// the moves between pieces (`passer_au_morceau`, through next and previous) and by the finish.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "aide.h"
#include "appli/application.h"
#include "commandes/soiree_enchainement.h"
#include "commandes/soiree_jeu.h"
#include "moteur/moteur_partage.h"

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

// An evening "soiree-1" of `n` pieces of `secondes` of silence each, every act lit by 20 cue
// marks over the 64 lamps; its end in the dark.
void poser_soiree(const fs::path& d, int n, double secondes) {
  soiree::Soiree s = soiree::nouvelle_soiree();
  s.id = "soiree-1";
  s.nom = "Enchaînement";
  s.fin = "noir";
  for (int i = 0; i < n; ++i) {
    const std::string musique = "p" + std::to_string(i) + ".wav";
    bench::ecrire_wav(d / "musiques" / musique, secondes);
    spectacle::Acte a;
    a.id = "morceau-" + std::to_string(i);
    a.nom = "Morceau " + std::to_string(i);
    a.musique = musique;
    a.duree = secondes;
    a.aLaMain = true;
    for (int k = 0; k < 20; ++k) {
      spectacle::Repere r{0.05 * k, "R", {}, 0.2};
      for (int l = 0; l < 64; ++l) {
        moteur::Reglage reglage;
        reglage.allumee = true;
        reglage.couleur = {static_cast<std::uint8_t>(k * 12), static_cast<std::uint8_t>(l * 4), 80, 0};
        r.scene["l" + std::to_string(l)] = reglage;
      }
      a.reperes.push_back(std::move(r));
    }
    spectacle::ecrire_acte(d, a);
    soiree::Morceau m;
    m.acte = a.id;
    m.duree = secondes;
    m.synchro = true;
    s.morceaux.push_back(std::move(m));
  }
  soiree::ecrire_soiree(d, s);
}

// The follower's loop, as the thread "enchainement" runs it, until `fin`.
void suivre(appli::Appli& appli, const appli::Application& application, const std::atomic<bool>& fin) {
  while (!fin) {
    if (!soiree::attendre_soiree(appli, 0.05)) continue;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    soiree::cycle_enchainement(appli, application);
  }
}

bool finie(appli::Appli& appli) {
  const auto en_cours = soiree::soiree_en_cours(appli);
  return en_cours && en_cours->finie;
}

// Each iteration plays an evening of 8 pieces of 1 s through to its end. Measured every
// millisecond: when the open piece's music has nothing left queued, then when the engine
// holds another act; and the longest waits for the evening slot and the engine lock over each
// move and over the finish.
void BM_enchainement(benchmark::State& state) {
  const fs::path d = bench::dossier_bench("enchainement");
  constexpr int n = 8;
  poser_soiree(d, n, 1.0);
  auto sortie = std::make_shared<bench::SortieMixee>();
  std::shared_ptr<appli::Appli> appli = bench::appli_sur(d, sortie);
  appli::Application application;
  std::atomic<bool> fin{false};
  std::thread suiveur([&] { suivre(*appli, application, fin); });
  std::vector<double> ecarts, soiree_moves, moteur_moves, soiree_fin, moteur_fin;
  {
    bench::Guetteur g_soiree([&] { auto s = appli->soiree_en_jeu.verrouiller(); });
    bench::Guetteur g_moteur([&] { auto m = appli->moteur_salle->verrouiller(); });
    for (auto _ : state) {
      if (std::holds_alternative<std::string>(soiree::jouer_soiree(*appli, application, "soiree-1", 0, true)))
        state.SkipWithError("the evening did not start");
      const void* tenu = appli->moteur_salle->verrouiller()->acte_en_cours();
      bool musique_finie = false;
      bench::Horloge::time_point fin_musique{};
      g_soiree.relever();
      g_moteur.relever();
      const auto limite = bench::Horloge::now() + std::chrono::seconds(3 * n);
      while (!finie(*appli) && bench::Horloge::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!musique_finie) {
          auto acte = appli->acte_en_jeu.verrouiller();
          if (*acte && !(*acte)->lecture().son_en_attente) {
            fin_musique = bench::Horloge::now();
            musique_finie = true;
          }
          continue;
        }
        const void* maintenant = appli->moteur_salle->verrouiller()->acte_en_cours();
        if (maintenant == tenu || maintenant == nullptr) continue;
        ecarts.push_back(std::chrono::duration<double>(bench::Horloge::now() - fin_musique).count());
        soiree_moves.push_back(g_soiree.relever());
        moteur_moves.push_back(g_moteur.relever());
        tenu = maintenant;
        musique_finie = false;
      }
      if (!finie(*appli)) state.SkipWithError("the evening did not finish");
      soiree_fin.push_back(g_soiree.relever());
      moteur_fin.push_back(g_moteur.relever());
    }
  }
  fin = true;
  suiveur.join();
  const bench::RatiosDuCycle ecart = bench::ratios_du_cycle(ecarts);
  state.counters["ecart_p99_ratio_du_cycle"] = ecart.p99;
  state.counters["ecart_max_ratio_du_cycle"] = ecart.max;
  state.counters["passages"] = static_cast<double>(ecarts.size());
  state.counters["soiree_passage_max_ratio_du_cycle"] = bench::ratios_du_cycle(soiree_moves).max;
  state.counters["moteur_passage_max_ratio_du_cycle"] = bench::ratios_du_cycle(moteur_moves).max;
  state.counters["soiree_fin_max_ratio_du_cycle"] = bench::ratios_du_cycle(soiree_fin).max;
  state.counters["moteur_fin_max_ratio_du_cycle"] = bench::ratios_du_cycle(moteur_fin).max;
  appli.reset();
  fs::remove_all(d);
}
BENCHMARK(BM_enchainement)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

// Next and previous by command, back and forth between two pieces of a playing evening: each
// is a `passer_au_morceau` that prepares its act outside the locks and swaps it in.
void BM_verrous_suivant_precedent(benchmark::State& state) {
  const fs::path d = bench::dossier_bench("suivant");
  poser_soiree(d, 2, 240.0);
  std::shared_ptr<appli::Appli> appli = bench::appli_sur(d);
  appli::Application application;
  if (std::holds_alternative<std::string>(soiree::jouer_soiree(*appli, application, "soiree-1", 0, true)))
    state.SkipWithError("the evening did not start");
  std::vector<double> soiree_attentes, moteur_attentes;
  {
    bench::Guetteur g_soiree([&] { auto s = appli->soiree_en_jeu.verrouiller(); });
    bench::Guetteur g_moteur([&] { auto m = appli->moteur_salle->verrouiller(); });
    int k = 0;
    for (auto _ : state) {
      g_soiree.relever();
      g_moteur.relever();
      const soiree::ActeOuErreur r = ++k % 2 ? soiree::morceau_suivant(*appli, application)
                                             : soiree::morceau_precedent(*appli, application);
      if (std::holds_alternative<std::string>(r)) state.SkipWithError(std::get<std::string>(r).c_str());
      soiree_attentes.push_back(g_soiree.relever());
      moteur_attentes.push_back(g_moteur.relever());
    }
  }
  const bench::RatiosDuCycle soiree = bench::ratios_du_cycle(soiree_attentes);
  const bench::RatiosDuCycle moteur = bench::ratios_du_cycle(moteur_attentes);
  state.counters["soiree_p99_ratio_du_cycle"] = soiree.p99;
  state.counters["soiree_max_ratio_du_cycle"] = soiree.max;
  state.counters["moteur_p99_ratio_du_cycle"] = moteur.p99;
  state.counters["moteur_max_ratio_du_cycle"] = moteur.max;
  appli.reset();
  fs::remove_all(d);
}
BENCHMARK(BM_verrous_suivant_precedent)->Iterations(100);

}  // namespace
