// What a change of several files waiting on a disk costs the running program at each look: an
// act edit cut by a crash after its first rename (its new text in place, its new lanes waiting),
// whose acts folder is then absent (moved away, as a disk unplugged), or there but read-only (a
// real read-only remount in a private mount namespace: a disk that refuses), for a small act and
// one of 4 000 blocks. A look is what the program does: the waiting records looked at again
// (`relire`), and, for the absent disk, whether its folders changed (`a_tenter`); a change a disk
// refuses is tried again every second (`tenter`), which must cost about as little as the absent
// disk's look, whatever the act's size: no file read again, no folder flushed. "octets_lus" is
// what the process read from files per look (/proc/self/io). The read-only rows need root;
// without it they are skipped with the reason.
#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "commun/changements_en_attente.h"
#include "commun/tout_ou_rien.h"
#include "spectacle/pistes.h"
#include "spectacle/voie.h"

#include "aide.h"

namespace fs = std::filesystem;

namespace {

// A lanes file of one lane holding `blocs` blocks, as the program writes it.
std::string pistes(std::size_t blocs, const std::string& nom) {
  spectacle::Voie v;
  v.id = "v1";
  v.nom = nom;
  for (std::size_t i = 0; i < blocs; ++i) {
    spectacle::Bloc b;
    b.id = "b" + std::to_string(i);
    b.debut = static_cast<double>(i) * 0.5;
    b.duree = 0.4;
    b.nom = "Bloc " + std::to_string(i);
    v.blocs.push_back(std::move(b));
  }
  return spectacle::texte_pistes({v});
}

void ecrire(const fs::path& chemin, const std::string& texte) { std::ofstream(chemin, std::ios::binary) << texte; }

// The act edit cut by a crash once its new text is in place (a child process dies there).
void couper_une_edition(const fs::path& d, std::size_t blocs) {
  ecrire(d / "actes" / "perso-1.json", "{\"id\":\"perso-1\",\"nom\":\"Un\"}");
  ecrire(d / "actes" / "perso-1.blocs", pistes(blocs, "Un"));
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    commun::ToutOuRien c(d, [](std::string_view etape) {
      if (etape == "mouvement") ::_exit(0);
    });
    if (c.ecrire(d / "actes" / "perso-1.json", "{\"id\":\"perso-1\",\"nom\":\"Neuf\"}") ||
        c.ecrire(d / "actes" / "perso-1.blocs", pistes(blocs, "Neuf")))
      ::_exit(2);
    c.valider();
    ::_exit(1);
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
}

// What the process has read from files so far.
double octets_lus() {
  std::ifstream io("/proc/self/io");
  std::string cle;
  double valeur = 0;
  while (io >> cle >> valeur)
    if (cle == "rchar:") return valeur;
  return 0;
}

// This process in a mount namespace of its own (once): why not, or "".
std::string isoler() {
  static const std::string pourquoi = [] {
    if (::geteuid() != 0) return std::string("remounting read-only needs root");
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("no private mount namespace here");
    return std::string();
  }();
  return pourquoi;
}

enum class Disque { Absent, LectureSeule };

void regarder(benchmark::State& etat, Disque disque, std::size_t blocs) {
  if (disque == Disque::LectureSeule) {
    if (const std::string pourquoi = isoler(); !pourquoi.empty()) {
      etat.SkipWithError(pourquoi.c_str());
      return;
    }
  }
  const fs::path d = bench::dossier_bench(("reessai-" + std::to_string(blocs)).c_str());
  couper_une_edition(d, blocs);
  if (disque == Disque::Absent) {
    fs::rename(d / "actes", d / "actes-absent");
  } else if (::mount((d / "actes").c_str(), (d / "actes").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
             ::mount(nullptr, (d / "actes").c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    etat.SkipWithError("the acts folder could not be remounted read-only");
    return;
  }
  commun::reprendre_changements(d);  // the start: the change waits
  commun::ChangementsEnAttente attentes(d);
  attentes.relire();
  attentes.tenter();  // its first try while the program runs: absent, or refused
  // Files changed within the last two seconds are read again at each look (their file system's
  // clock may hide a change made in the same tick): the looks measured come after, as every look
  // but a change's first ones does.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  attentes.tenter();
  const double avant = octets_lus();
  for (auto _ : etat) {
    benchmark::DoNotOptimize(attentes.relire());
    if (disque == Disque::LectureSeule || attentes.a_tenter()) benchmark::DoNotOptimize(attentes.tenter());
  }
  etat.counters["octets_lus"] =
      benchmark::Counter(octets_lus() - avant, benchmark::Counter::kAvgIterations);
  if (attentes.vide()) etat.SkipWithError("the change did not wait");
  if (disque == Disque::LectureSeule) ::umount2((d / "actes").c_str(), MNT_DETACH);
  fs::remove_all(d);
}

void BM_DisqueAbsent(benchmark::State& etat) { regarder(etat, Disque::Absent, etat.range(0)); }
void BM_DisqueQuiRefuse(benchmark::State& etat) { regarder(etat, Disque::LectureSeule, etat.range(0)); }

BENCHMARK(BM_DisqueAbsent)->Arg(1)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisqueQuiRefuse)->Arg(1)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
