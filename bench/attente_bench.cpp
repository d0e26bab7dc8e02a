// What changes kept waiting for an absent disk cost the running program: its processor time over
// 20 s left alone (the page polling `apercu` ten times a second, as it does, the output and
// evening threads running) and the time of an `actes` command, with no record, with one real
// record (an evening of 300 pieces put in the trash, cut by a crash) and with ten, the disk that
// holds the acts and the evenings staying away. Wanted: with one record and with ten, the idle
// time within 1.5 times and `actes` within 2 times of the same program with none. Each program
// runs in a child process of its own, started by the program's own setup routine, its commands
// through its own dispatcher.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "aide.h"
#include "appli/application.h"
#include "appli/repartiteur.h"
#include "programme/preparation.h"
#include "programme/table_du_programme.h"
#include "soiree/fichier_soiree.h"
#include "spectacle/fichier_acte.h"
#include "spectacle/pistes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMorceaux = 300;
constexpr auto kRepos = std::chrono::seconds(20);
constexpr auto kSondage = std::chrono::milliseconds(100);
constexpr int kAppelsActes = 30;

// The lanes of a piece the preparation lit: four lanes of forty blocks.
std::vector<spectacle::Voie> voies_de_morceau() {
  std::vector<spectacle::Voie> voies;
  for (int v = 0; v < 4; ++v) {
    spectacle::Voie voie;
    voie.id = "v" + std::to_string(v);
    voie.nom = "Voie " + std::to_string(v);
    voie.lampes = {"l" + std::to_string(v)};
    for (int b = 0; b < 40; ++b) {
      spectacle::Bloc bloc;
      bloc.id = voie.id + "b" + std::to_string(b);
      bloc.debut = b * 5.0;
      bloc.duree = 4.0;
      bloc.nom = "Bloc";
      voie.blocs.push_back(std::move(bloc));
    }
    voies.push_back(std::move(voie));
  }
  return voies;
}

// The data folder "donnees" under `base`, its acts and evenings folders links to the disk
// "disque" beside it, with `soirees` evenings of 300 pieces (each piece's act and lanes).
fs::path poser(const fs::path& base, int soirees) {
  const fs::path d = base / "donnees", disque = base / "disque";
  for (const char* dossier : {"actes", "soirees"}) {
    fs::create_directories(disque / dossier / "corbeille");
    fs::create_directories(d);
    fs::create_directory_symlink(disque / dossier, d / dossier);
  }
  const std::string pistes = spectacle::texte_pistes(voies_de_morceau());
  for (int s = 1; s <= soirees; ++s) {
    soiree::Soiree soiree = soiree::nouvelle_soiree();
    soiree.id = "soiree-" + std::to_string(s);
    soiree.nom = "Soirée " + std::to_string(s);
    for (int k = 1; k <= kMorceaux; ++k) {
      spectacle::Acte acte;
      acte.id = "morceau-" + std::to_string(s) + "-" + std::to_string(k);
      acte.nom = "Morceau " + std::to_string(k);
      acte.musique = "m.wav";
      acte.duree = 200;
      acte.aLaMain = true;
      std::ofstream(disque / "actes" / (acte.id + ".json")) << spectacle::texte_acte(acte);
      std::ofstream(disque / "actes" / (acte.id + ".blocs")) << pistes;
      soiree.morceaux.push_back(soiree::Morceau{acte.id, 200, true, false, false, std::nullopt});
    }
    std::ofstream(disque / "soirees" / (soiree.id + ".json")) << soiree::texte_soiree(soiree);
  }
  return d;
}

// A command answered through the dispatcher, waited for.
void appeler(appli::Repartiteur& r, const char* commande, const std::string& arguments) {
  auto fini = std::make_shared<std::promise<void>>();
  auto attente = fini->get_future();
  r.repondre_commande(commande, arguments, [fini](bool, std::string) { fini->set_value(); });
  attente.wait();
}

// Each evening put in the trash by the program, cut by a crash once its record is written; then
// a start with the disk away, which keeps the records waiting.
void couper_puis_eloigner(const fs::path& d, int soirees) {
  for (int s = 1; s <= soirees; ++s) {
    const pid_t enfant = ::fork();
    if (enfant == 0) {
      appli::Application application;
      if (appli::preparer_appli(application, d)) ::_exit(2);
      application.trouver_appli()->apres_etape_fichiers = [](std::string_view etape) {
        if (etape == "intention") ::_exit(0);
      };
      const std::shared_ptr<appli::Application> poignee(&application, [](appli::Application*) {});
      appli::Repartiteur r(appli::table_du_programme(), poignee);
      appeler(r, "soiree_a_la_corbeille", R"({"id":"soiree-)" + std::to_string(s) + R"("})");
      ::_exit(1);
    }
    ::waitpid(enfant, nullptr, 0);
  }
  fs::rename(d.parent_path() / "disque", d.parent_path() / "disque-absent");
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    appli::Application application;
    ::_exit(appli::preparer_appli(application, d) ? 1 : 0);
  }
  ::waitpid(enfant, nullptr, 0);
}

struct Mesure {
  double processeur_s = -1;  // over the 20 s left alone
  double actes_ms = -1;      // the median `actes`
  int en_attente = -1;       // the records waiting in the data folder
};

// The program on `d` in a child: its processor time while the page polls, then `actes` timed.
Mesure mesurer(const fs::path& d) {
  int tube[2];
  if (::pipe(tube) != 0) return {};
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    ::close(tube[0]);
    auto application = std::make_shared<appli::Application>();
    if (appli::preparer_appli(*application, d)) ::_exit(2);  // the evening threads start too
    appli::Repartiteur r(appli::table_du_programme(), application);
    Mesure m;
    m.en_attente = 0;
    for (const auto& f : fs::directory_iterator(d))
      if (f.path().filename().string().starts_with("changement-en-attente-")) ++m.en_attente;
    struct rusage avant {}, apres {};
    ::getrusage(RUSAGE_SELF, &avant);
    const auto debut = bench::Horloge::now();
    for (auto prochain = debut; prochain < debut + kRepos; prochain += kSondage) {
      appeler(r, "apercu", "{}");
      std::this_thread::sleep_until(prochain + kSondage);
    }
    ::getrusage(RUSAGE_SELF, &apres);
    const auto secondes = [](const struct rusage& u) {
      return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    m.processeur_s = secondes(apres) - secondes(avant);
    std::vector<double> durees;
    for (int i = 0; i < kAppelsActes; ++i) {
      const auto t = bench::Horloge::now();
      appeler(r, "actes", "{}");
      durees.push_back(std::chrono::duration<double, std::milli>(bench::Horloge::now() - t).count());
    }
    std::sort(durees.begin(), durees.end());
    m.actes_ms = durees[durees.size() / 2];
    [[maybe_unused]] const auto n = ::write(tube[1], &m, sizeof m);
    ::_exit(0);
  }
  ::close(tube[1]);
  Mesure m;
  [[maybe_unused]] const auto n = ::read(tube[0], &m, sizeof m);
  ::close(tube[0]);
  ::waitpid(enfant, nullptr, 0);
  return m;
}

void BM_AttenteDUnDisqueAbsent(benchmark::State& etat) {
  const fs::path aucun = bench::dossier_bench("attente-aucun"), un = bench::dossier_bench("attente-un"),
                 dix = bench::dossier_bench("attente-dix");
  const fs::path d_aucun = poser(aucun, 1), d_un = poser(un, 1), d_dix = poser(dix, 10);
  fs::rename(aucun / "disque", aucun / "disque-absent");
  couper_puis_eloigner(d_un, 1);
  couper_puis_eloigner(d_dix, 10);
  Mesure m0, m1, m10;
  for (auto _ : etat) {
    m0 = mesurer(d_aucun);
    m1 = mesurer(d_un);
    m10 = mesurer(d_dix);
  }
  etat.counters["attentes_1"] = m1.en_attente;
  etat.counters["attentes_10"] = m10.en_attente;
  etat.counters["cpu_0_s"] = m0.processeur_s;
  etat.counters["cpu_1_s"] = m1.processeur_s;
  etat.counters["cpu_10_s"] = m10.processeur_s;
  etat.counters["cpu_1_sur_0"] = m1.processeur_s / m0.processeur_s;
  etat.counters["cpu_10_sur_0"] = m10.processeur_s / m0.processeur_s;
  etat.counters["actes_0_ms"] = m0.actes_ms;
  etat.counters["actes_1_ms"] = m1.actes_ms;
  etat.counters["actes_10_ms"] = m10.actes_ms;
  etat.counters["actes_1_sur_0"] = m1.actes_ms / m0.actes_ms;
  etat.counters["actes_10_sur_0"] = m10.actes_ms / m0.actes_ms;
  for (const fs::path& p : {aucun, un, dix}) fs::remove_all(p);
}
BENCHMARK(BM_AttenteDUnDisqueAbsent)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
