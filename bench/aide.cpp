// What the benchmarks share.
#include "aide.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>

#include "lampes/bibliotheque_fiches.h"
#include "moteur/moteur_partage.h"

namespace fs = std::filesystem;

namespace bench {

fs::path dossier_bench(const char* nom) {
  fs::path d = fs::temp_directory_path() / ("orvanel-bench-" + std::to_string(::getpid()) + "-" + nom);
  fs::remove_all(d);
  fs::create_directories(d / "actes");
  fs::create_directories(d / "musiques");
  return d;
}

void ecrire_wav(const fs::path& chemin, double secondes) {
  const std::uint32_t n = static_cast<std::uint32_t>(8000 * secondes), octets = 2 * n;
  std::ofstream f(chemin, std::ios::binary);
  const auto mot = [&](std::uint32_t v, int taille) { f.write(reinterpret_cast<const char*>(&v), taille); };
  f.write("RIFF", 4);
  mot(36 + octets, 4);
  f.write("WAVEfmt ", 8);
  mot(16, 4);
  mot(1, 2);
  mot(1, 2);
  mot(8000, 4);
  mot(16000, 4);
  mot(2, 2);
  mot(16, 2);
  f.write("data", 4);
  mot(octets, 4);
  const std::string silence(octets, '\0');
  f.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

son::OuEchec<std::shared_ptr<son::PuitsMusique>> SortieMuette::creer_puits() {
  return std::make_shared<son::PuitsMusique>(horloge_);
}

SortieMixee::SortieMixee()
    : fil_([this] {
        const son::FormatFlux format;
        constexpr std::size_t images = 480;  // 10 ms
        std::vector<float> tampon(images * format.canaux);
        auto prochain = Horloge::now();
        while (!fin_) {
          mixeur_.remplir(tampon.data(), images, format, 0.0);
          prochain += std::chrono::milliseconds(10);
          std::this_thread::sleep_until(prochain);
        }
      }) {}

SortieMixee::~SortieMixee() {
  fin_ = true;
  fil_.join();
}

namespace {

std::vector<lampes::LampeLue> lampes_salle() {
  std::vector<lampes::LampeLue> l;
  for (int k = 0; k < 64; ++k) {
    lampes::LampeLue lampe;
    lampe.id = "l" + std::to_string(k);
    lampe.nom = lampe.id;
    lampe.profil = "rgb3";
    lampe.adresse = static_cast<std::uint16_t>(1 + 3 * k);
    l.push_back(lampe);
  }
  return l;
}

}  // namespace

std::shared_ptr<appli::Appli> appli_sur(const fs::path& dossier, std::shared_ptr<son::SortieAudio> sortie) {
  appli::DepartAppli depart;
  depart.dossier_appli = dossier;
  depart.bibliotheque = std::make_shared<const lampes::BibliothequeFiches>(lampes::construire_bibliotheque({}));
  depart.moteur_salle = std::make_shared<moteur::MoteurPartage>(
      moteur::creer_moteur(lampes_salle(), *depart.bibliotheque, {}, 1.0));
  if (!sortie) sortie = std::make_shared<SortieMuette>();
  depart.lien_sortie_son.sortie = std::move(sortie);
  return std::make_shared<appli::Appli>(std::move(depart));
}

Guetteur::Guetteur(std::function<void()> prendre) : prendre_(std::move(prendre)), fil_([this] { guetter(); }) {}

Guetteur::~Guetteur() {
  fin_ = true;
  fil_.join();
}

double Guetteur::relever() {
  std::lock_guard v(verrou_);
  return std::exchange(plus_longue_, 0.0);
}

namespace {

// The times this thread was taken off its core while it could run (a wait for a lock is a
// voluntary switch, and is not counted).
long preemptions() {
  rusage r{};
  ::getrusage(RUSAGE_THREAD, &r);
  return r.ru_nivcsw;
}

}  // namespace

void Guetteur::guetter() {
  // A sample every 200 µs. On a loaded machine this thread itself is sometimes taken off its
  // core inside the measured span (a scheduler tick lasts ms): such a sample measures the
  // machine, not the lock, and is left out. Over many seconds of samples these would otherwise
  // always put a few ms into the longest wait.
  while (!fin_) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const long avant_preemptions = preemptions();
    const auto avant = Horloge::now();
    prendre_();
    const double attente = std::chrono::duration<double>(Horloge::now() - avant).count();
    if (preemptions() != avant_preemptions) continue;
    std::lock_guard v(verrou_);
    plus_longue_ = std::max(plus_longue_, attente);
  }
}

RatiosDuCycle ratios_du_cycle(std::vector<double> attentes) {
  if (attentes.empty()) return {};
  std::sort(attentes.begin(), attentes.end());
  const double p99 = attentes[std::min(attentes.size() - 1, attentes.size() * 99 / 100)];
  return {p99 / CYCLE, attentes.back() / CYCLE};
}

}  // namespace bench
