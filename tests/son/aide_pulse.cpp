// The private daemon, the monitor recorder and the tone tools.
#include "aide_pulse.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace essai {
namespace {

// Starts a program (no shell) with `env` added to its environment, its standard output to the
// pipe whose reading end goes to `*sortie` when given, its output to `journal` when given.
// `lie` ties it to the calling thread: the kernel kills it when that thread ends.
pid_t demarrer(const std::vector<std::string>& arguments, const std::vector<std::string>& env, int* sortie,
               const std::filesystem::path& journal = {}, bool lie = false) {
  int tube[2] = {-1, -1};
  if (sortie != nullptr && ::pipe2(tube, O_CLOEXEC) != 0) return -1;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Tied before anything else, and not started at all if the parent is already gone.
    if (lie && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)) ::_exit(126);
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    if (sortie != nullptr) ::dup2(tube[1], 1);
    if (!journal.empty()) {
      const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        if (sortie == nullptr) ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
    }
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (sortie != nullptr) {
    ::close(tube[1]);
    *sortie = tube[0];
  }
  return pid;
}

void attendre_fin(pid_t pid) {
  int etat;
  while (::waitpid(pid, &etat, 0) < 0 && errno == EINTR) {
  }
}

// Asks the process to end (waking it first, should it be stopped) and reaps it; killed when it
// has not ended within 5 s.
void arreter(pid_t pid) {
  ::kill(pid, SIGCONT);
  ::kill(pid, SIGTERM);
  int etat;
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, &etat, WNOHANG) != 0) return;  // reaped, or not our child any more
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  attendre_fin(pid);
}

std::string sans_fin_de_ligne(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

DemonPulse::DemonPulse() {
  const auto dir = dossier_.chemin();
  std::filesystem::create_directories(dir / "pulse");
  // Kept off the session bus (a daemon that finds another one there gives way to it) and off
  // any server this process was pointed at.
  const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir.string(), "PULSE_RUNTIME_PATH=" + (dir / "pulse").string(),
                                        "HOME=" + dir.string(), "PULSE_STATE_PATH=" + (dir / "etat").string(),
                                        "PULSE_SERVER=", "DBUS_SESSION_BUS_ADDRESS="};
  pid_ = demarrer({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit=yes", "-n",
                   "--load=module-null-sink sink_name=spk rate=48000 sink_properties=device.description=Essai",
                   "--load=module-native-protocol-unix auth-anonymous=1 socket=" + (dir / "native").string(),
                   "--enable-memfd=no", "--use-pid-file=no"},
                  env, nullptr, dir / "pa.log", true);
  ::setenv("PULSE_SERVER", serveur().c_str(), 1);
  for (int i = 0; i < 100 && !pret_ && pid_ > 0; ++i) {
    pret_ = pactl({"info"}, dossier_ / "info") == 0 && lire(dossier_ / "info").find("Default Sink: spk") != std::string::npos;
    if (!pret_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

DemonPulse::~DemonPulse() {
  if (pid_ > 0) arreter(pid_);
}

std::string DemonPulse::serveur() const { return "unix:" + (dossier_.chemin() / "native").string(); }

int DemonPulse::pactl(const std::vector<std::string>& arguments, const std::filesystem::path& sortie) const {
  std::vector<std::string> a = {"timeout", "5", "pactl", "--server=" + serveur()};
  a.insert(a.end(), arguments.begin(), arguments.end());
  return lancer(a, sortie);
}

std::string DemonPulse::pactl_texte(const std::vector<std::string>& arguments) const {
  const auto sortie = dossier_ / "pactl.txt";
  pactl(arguments, sortie);
  return sans_fin_de_ligne(lire(sortie));
}

void DemonPulse::decharger_puits() {
  if (pactl({"unload-module", "module-null-sink"}) != 0) throw std::runtime_error("pactl unload-module");
}

void DemonPulse::charger_puits() {
  if (pactl({"load-module", "module-null-sink", "sink_name=spk", "rate=48000"}, dossier_ / "module") != 0)
    throw std::runtime_error("pactl load-module");
  pactl({"set-default-sink", "spk"});
}

Enregistreur::Enregistreur(const DemonPulse& demon) {
  pid_ = demarrer({"parec", "--latency-msec=5", "--format=s16le", "--rate=48000", "--channels=1", "-d", "spk.monitor",
                   "--raw", "--server=" + demon.serveur()},
                  {}, &fd_);
  fil_ = std::thread([this] { lire(); });
  // parec takes a moment to start: the recording counts from its first samples.
  for (int i = 0; i < 300 && echantillons().size() < 480; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

Enregistreur::~Enregistreur() {
  if (pid_ > 0) ::kill(pid_, SIGTERM);
  if (fil_.joinable()) fil_.join();
  if (fd_ >= 0) ::close(fd_);
  if (pid_ > 0) attendre_fin(pid_);
}

void Enregistreur::lire() {
  std::vector<char> tampon(4096);
  std::size_t reste = 0;  // an odd byte waiting for its pair
  for (;;) {
    const ssize_t n = ::read(fd_, tampon.data() + reste, tampon.size() - reste);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    const auto maintenant = std::chrono::steady_clock::now();
    const std::size_t total = reste + static_cast<std::size_t>(n);
    const std::size_t complets = total / 2;
    std::lock_guard v(verrou_);
    const std::size_t avant = echantillons_.size();
    echantillons_.resize(avant + complets);
    std::memcpy(echantillons_.data() + avant, tampon.data(), complets * 2);
    reste = total % 2;
    if (reste) tampon[0] = tampon[total - 1];
    // Sample i was heard at the latest when its bytes came: the earliest such bound wins.
    const auto borne = maintenant - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(static_cast<double>(echantillons_.size()) / frequence_essai));
    if (!debut_connu_ || borne < debut_) debut_ = borne;
    debut_connu_ = true;
  }
}

std::vector<std::int16_t> Enregistreur::echantillons() const {
  std::lock_guard v(verrou_);
  return echantillons_;
}

Instant Enregistreur::debut() const {
  std::lock_guard v(verrou_);
  return debut_;
}

Instant Enregistreur::quand(std::size_t indice) const {
  return debut() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(static_cast<double>(indice) / frequence_essai));
}

double tonalite(int k) { return 400.0 + 100.0 * (k % 60); }

void ecrire_tonalites(const std::filesystem::path& chemin, int secondes) {
  const std::uint32_t n = static_cast<std::uint32_t>(secondes) * frequence_essai;
  std::string o;
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) o += static_cast<char>((v >> (8 * i)) & 0xFF); };
  auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) o += static_cast<char>((v >> (8 * i)) & 0xFF); };
  o += "RIFF";
  u32(36 + n * 2);
  o += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(frequence_essai);
  u32(frequence_essai * 2);
  u16(2);
  u16(16);
  o += "data";
  u32(n * 2);
  double phase = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const int k = static_cast<int>(i / frequence_essai);
    phase += 2 * M_PI * tonalite(k) / frequence_essai;
    const auto v = static_cast<std::int16_t>(std::lround(0.5 * 32767 * std::sin(phase)));
    u16(static_cast<std::uint16_t>(v));
  }
  ecrire(chemin, o);
}

double puissance(const std::vector<std::int16_t>& e, double frequence, std::size_t debut, std::size_t n) {
  const double w = 2 * M_PI * frequence / frequence_essai;
  const double c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (std::size_t i = debut; i < debut + n && i < e.size(); ++i) {
    const double s0 = e[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - c * s1 * s2) / static_cast<double>(n * n);
}

double efficace(const std::vector<std::int16_t>& e, std::size_t debut, std::size_t n) {
  double somme = 0;
  for (std::size_t i = debut; i < debut + n && i < e.size(); ++i) somme += static_cast<double>(e[i]) * e[i];
  return std::sqrt(somme / static_cast<double>(n));
}

double efficace_entendue(const std::vector<std::int16_t>& e, std::size_t debut, std::size_t n) {
  constexpr std::size_t bloc = 480;
  double somme = 0;
  std::size_t entendus = 0;
  for (std::size_t b = debut; b + bloc <= debut + n && b + bloc <= e.size(); b += bloc) {
    const bool silence = std::all_of(e.begin() + static_cast<long>(b), e.begin() + static_cast<long>(b + bloc),
                                     [](std::int16_t x) { return x >= -1 && x <= 1; });
    if (silence) continue;
    for (std::size_t i = b; i < b + bloc; ++i) somme += static_cast<double>(e[i]) * e[i];
    entendus += bloc;
  }
  return entendus == 0 ? 0.0 : std::sqrt(somme / static_cast<double>(entendus));
}

long frontiere(const std::vector<std::int16_t>& e, int k, std::size_t debut, std::size_t fin) {
  constexpr std::size_t fenetre = 480, pas = 24;  // 10 ms: tones 100 Hz apart fall on nulls
  // The tone that clearly rules a window (ten times stronger than each neighbour of k), or -1.
  auto dominante = [&](std::size_t i) {
    int meilleure = -1;
    double p_meilleure = 0, p_seconde = 0;
    for (int j = std::max(0, k - 2); j <= k + 3; ++j) {
      const double p = puissance(e, tonalite(j), i, fenetre);
      if (p > p_meilleure) {
        p_seconde = p_meilleure;
        p_meilleure = p;
        meilleure = j;
      } else if (p > p_seconde) {
        p_seconde = p;
      }
    }
    return p_meilleure > 1e5 && p_meilleure > 10 * p_seconde ? meilleure : -1;
  };
  int suite_k = 0;  // windows in a row ruled by tone k
  for (std::size_t i = debut; i + fenetre <= std::min(fin, e.size()); i += pas) {
    const int d = dominante(i);
    if (d == k) {
      ++suite_k;
    } else if (d == k + 1 && suite_k >= 10) {
      // Back to the crossing: the first window, from the last one ruled by k, where k+1 wins.
      for (std::size_t j = i - pas; j < i + pas && j + fenetre <= e.size(); ++j)
        if (puissance(e, tonalite(k + 1), j, fenetre) > puissance(e, tonalite(k), j, fenetre))
          return static_cast<long>(j + fenetre / 2);
      return static_cast<long>(i + fenetre / 2);
    } else if (d != -1) {
      suite_k = 0;
    }
  }
  return -1;
}

}  // namespace essai
