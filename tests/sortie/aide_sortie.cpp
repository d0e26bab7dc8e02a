// Test helpers of the output (pty box, port listing, frame source, folders, network namespace,
// olad).
#include "aide_sortie.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <random>

#include <nlohmann/json.hpp>

#include "plateforme/ports_serie_linux.h"

namespace essai {
namespace fs = std::filesystem;

// The link and the descriptor are in place before the reader starts, and a failed openpty throws
// before there is a thread to join.
BoitierPty::BoitierPty(fs::path chemin) : chemin_(std::move(chemin)) {
  brancher();
  lecteur_ = std::thread([this] { lire(); });
}

// Joining first matters: with fin_ set, debrancher skips its wait for the reader, which would
// never end once that thread is gone, and closes the descriptor nobody polls any more.
BoitierPty::~BoitierPty() {
  fin_ = true;
  lecteur_.join();
  debrancher();
}

// Each call gets a new pty with its own name; the symlink gives the driver one fixed path across
// unplugging and replugging. Call it only while unplugged, since maitre_ is overwritten.
void BoitierPty::brancher() {
  int maitre, esclave;
  char nom[128];
  if (openpty(&maitre, &esclave, nom, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  termios t;
  tcgetattr(maitre, &t);
  cfmakeraw(&t);
  tcsetattr(maitre, TCSANOW, &t);
  close(esclave);  // the driver opens it by its name
  // lire reads while holding verrou_, so a read that blocked would also hold up messages() and
  // debrancher().
  fcntl(maitre, F_SETFL, O_NONBLOCK);
  std::error_code e;
  fs::remove(chemin_, e);
  fs::create_symlink(nom, chemin_);
  std::lock_guard g(verrou_);
  maitre_ = maitre;
}

void BoitierPty::debrancher() {
  std::unique_lock g(verrou_);
  const int fd = maitre_;
  // From here the reader's next pass finds -1 and leaves the old descriptor alone.
  maitre_ = -1;
  std::error_code e;
  fs::remove(chemin_, e);
  if (fd < 0) return;
  // The reader may be polling the old descriptor, which keeps the pty open: close it only once
  // the reader has come round its loop.
  if (lecteur_.joinable() && !fin_) {
    // With vu = 7, pass 7 may still be polling the old descriptor; passes 8 and 9 begin after
    // maitre_ became -1. The wait releases verrou_, without which the reader could not count its
    // passes.
    const std::uint64_t vu = tours_;
    signal_.wait(g, [&] { return tours_ >= vu + 2; });
  }
  close(fd);
}

void BoitierPty::lire() {
  std::uint8_t tampon[4096];
  while (!fin_) {
    int fd;
    {
      std::lock_guard g(verrou_);
      ++tours_;
      signal_.notify_all();
      fd = maitre_;
    }
    if (fd < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    // Polling happens outside the lock, so other threads are not held up, and for 5 ms at most, so
    // that fin_ and a change of maitre_ are soon noticed.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5) <= 0) continue;
    std::lock_guard g(verrou_);
    // The box may have been unplugged between the poll and the lock; what was still unread is then
    // dropped.
    if (maitre_ != fd) continue;
    ssize_t n = read(fd, tampon, sizeof tampon);
    if (n <= 0) {
      // On Linux the master reads EIO while no one has the slave side open, and poll returns at
      // once: without this pause the loop would spin.
      if (n < 0 && errno == EIO) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    auto quand = std::chrono::steady_clock::now();
    octets_.insert(octets_.end(), tampon, tampon + n);
    // Messages are cut by length alone, without looking at their content. A read of one and a half
    // messages stores one and keeps the half in octets_ until the rest arrives; messages completed
    // by the same read share the same instant.
    while (octets_.size() >= sortie::taille_message_usb_pro) {
      Recu r{quand, {}};
      std::copy_n(octets_.begin(), sortie::taille_message_usb_pro, r.message.begin());
      octets_.erase(octets_.begin(), octets_.begin() + sortie::taille_message_usb_pro);
      messages_.push_back(r);
    }
    signal_.notify_all();
  }
}

std::vector<Recu> BoitierPty::messages() {
  std::lock_guard g(verrou_);
  return messages_;
}

std::size_t BoitierPty::octets_recus() {
  std::lock_guard g(verrou_);
  return messages_.size() * sortie::taille_message_usb_pro + octets_.size();
}

// Returns the count reached even when the delay runs out, so the caller must compare it with n.
std::size_t BoitierPty::attendre_messages(std::size_t n, std::chrono::milliseconds delai) {
  std::unique_lock g(verrou_);
  signal_.wait_for(g, delai, [&] { return messages_.size() >= n; });
  return messages_.size();
}

namespace {
// The real port, with the instant of each write noted.
class PortNote final : public sortie::PortOuvert {
 public:
  PortNote(std::unique_ptr<sortie::PortOuvert> port, std::shared_ptr<std::mutex> verrou,
           std::shared_ptr<std::vector<std::chrono::steady_clock::time_point>> ecritures,
           std::function<std::chrono::steady_clock::time_point()> horloge)
      : port_(std::move(port)), verrou_(std::move(verrou)), ecritures_(std::move(ecritures)),
        horloge_(std::move(horloge)) {}
  std::optional<std::string> ecrire(std::span<const std::uint8_t> octets) override {
    {
      // The clock is called before the lock is taken, so it never runs under verrou_. The instant
      // is that of the attempt: it is noted before the write, even if the write then fails.
      const auto quand = horloge_();
      std::lock_guard g(*verrou_);
      ecritures_->push_back(quand);
    }
    return port_->ecrire(octets);
  }
  void vider() override { port_->vider(); }
  int descripteur() const override { return port_->descripteur(); }

 private:
  std::unique_ptr<sortie::PortOuvert> port_;
  std::shared_ptr<std::mutex> verrou_;
  std::shared_ptr<std::vector<std::chrono::steady_clock::time_point>> ecritures_;
  std::function<std::chrono::steady_clock::time_point()> horloge_;
};
}  // namespace

void PortsEssai::poser(std::vector<sortie::PortUsb> ports) {
  std::lock_guard g(*verrou_);
  ports_ = std::move(ports);
}

std::vector<sortie::PortUsb> PortsEssai::lister() {
  std::lock_guard g(*verrou_);
  return ports_;
}

std::variant<std::unique_ptr<sortie::PortOuvert>, sortie::ErreurPort> PortsEssai::ouvrir(const std::string& nom,
                                                                                        std::uint32_t vitesse) {
  std::function<std::chrono::steady_clock::time_point()> horloge;
  {
    std::lock_guard g(*verrou_);
    // Noted before the attempt, so ouverts() lists failed openings too.
    ouverts_.push_back(nom);
    // The port keeps this copy: a later noter_avec only affects ports opened after it.
    horloge = horloge_;
  }
  auto r = plateforme::ouvrir_port_serie(nom, vitesse);
  if (auto* port = std::get_if<std::unique_ptr<sortie::PortOuvert>>(&r))
    return std::make_unique<PortNote>(std::move(*port), verrou_, ecritures_, std::move(horloge));
  return r;
}

std::vector<std::string> PortsEssai::ouverts() {
  std::lock_guard g(*verrou_);
  return ouverts_;
}

std::vector<std::chrono::steady_clock::time_point> PortsEssai::ecritures() {
  std::lock_guard g(*verrou_);
  return *ecritures_;
}

void PortsEssai::noter_avec(std::function<std::chrono::steady_clock::time_point()> horloge) {
  std::lock_guard g(*verrou_);
  horloge_ = std::move(horloge);
}

sortie::Instant MetronomeEssai::maintenant() {
  std::lock_guard g(verrou_);
  return maintenant_;
}

// Blocks the calling thread until cycles() grants a permit or liberer() is called; no real time is
// waited for. The deadline is recorded before sleeping, so a test can read it as soon as the
// thread is asleep.
void MetronomeEssai::attendre_jusqua(sortie::Instant echeance) {
  std::unique_lock g(verrou_);
  echeances_.push_back(echeance);
  endormi_ = true;
  signal_.notify_all();
  signal_.wait(g, [&] { return permis_ > 0 || libre_; });
  if (permis_ > 0) --permis_;
  endormi_ = false;
  // Time jumps to the deadline and never goes back: at 100 ms, a deadline of 125 ms with a delay
  // of 3 ms gives 128 ms, while a deadline of 90 ms without delay leaves 100 ms. The delay serves
  // for one wake only.
  maintenant_ = std::max(maintenant_, echeance) + retard_;
  retard_ = std::chrono::nanoseconds(0);
}

// The caller holds the lock. Sleep counts only once no permit is left, otherwise the thread is
// about to go on; false means 10 s went by.
bool MetronomeEssai::attendre_sommeil(std::unique_lock<std::mutex>& verrou) {
  return signal_.wait_for(verrou, std::chrono::seconds(10), [&] { return libre_ || (endormi_ && permis_ == 0); });
}

bool MetronomeEssai::premier_cycle() {
  std::unique_lock g(verrou_);
  return attendre_sommeil(g);
}

// From a sleeping thread, cycles(3) lets three waits end and returns when the thread blocks in the
// next one, its third cycle done.
bool MetronomeEssai::cycles(int n) {
  std::unique_lock g(verrou_);
  permis_ += n;
  // The thread is asleep: it wakes now, and is not asleep again until it has done its cycle.
  if (n > 0) endormi_ = false;
  signal_.notify_all();
  return attendre_sommeil(g);
}

void MetronomeEssai::reveil_tardif(std::chrono::nanoseconds retard) {
  std::lock_guard g(verrou_);
  retard_ = retard;
}

void MetronomeEssai::liberer() {
  std::lock_guard g(verrou_);
  libre_ = true;
  signal_.notify_all();
}

std::vector<sortie::Instant> MetronomeEssai::echeances() {
  std::lock_guard g(verrou_);
  return echeances_;
}

void SourceEssai::trame_du_moment(sortie::Trame& t) {
  // Thrown before the count, so a failed computation does not raise calculs.
  if (lever) throw std::runtime_error("calcul impossible");
  int n = ++calculs;
  t = sortie::trame_noire;
  // The computation's number is written in the frame, high byte first: the 300th gives 1 then 44.
  // It wraps after 65535.
  t[0] = static_cast<std::uint8_t>(n >> 8);
  t[1] = static_cast<std::uint8_t>(n);
  t[2] = 0xAA;
}

sortie::Trame trame_eteinte_essai() {
  sortie::Trame t{};
  // A mark in the last channel, with 0 at index 2 where computed frames carry 0xAA, tells the two
  // kinds apart.
  t[511] = 0x5D;
  return t;
}

void SourceEssai::trame_eteinte(sortie::Trame& t) {
  ++eteintes;
  t = trame_eteinte_essai();
}

bool SourceEssai::trame_eteinte_sans_attendre(sortie::Trame& t) {
  trame_eteinte(t);
  return true;
}

DossierTemporaire::DossierTemporaire() {
  std::random_device alea;
  chemin_ = fs::temp_directory_path() / ("orvanel-sortie-" + std::to_string(alea()) + std::to_string(getpid()));
  fs::create_directories(chemin_);
}

DossierTemporaire::~DossierTemporaire() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code e;
  fs::remove_all(chemin_, e);
}

std::vector<std::string> fichiers(const fs::path& dossier) {
  std::vector<std::string> noms;
  for (auto& e : fs::directory_iterator(dossier)) noms.push_back(e.path().filename().string());
  // Directory iteration has no defined order; sorting lets tests compare the list directly.
  std::sort(noms.begin(), noms.end());
  return noms;
}

bool entrer_espace_reseau_prive(std::string& raison) {
  // Only the calling thread changes network, along with threads it creates afterwards; those
  // already running stay in the old one.
  if (unshare(CLONE_NEWNET) != 0) {
    raison = std::string("unshare(CLONE_NEWNET) refusé : ") + std::strerror(errno);
    return false;
  }
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = s >= 0 && ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
  // A new namespace starts with its loopback down. The flags are read first so that only IFF_UP is
  // added to them.
  ifr.ifr_flags |= IFF_UP;
  ok = ok && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
  if (s >= 0) close(s);
  if (!ok) raison = "impossible d'allumer lo";
  return ok;
}

bool espaces_reseau_permis() {
  pid_t pid = fork();
  // Tried in a child so that the test process keeps its own network; _exit skips the exit handlers
  // and buffers inherited from the parent.
  if (pid == 0) _exit(unshare(CLONE_NEWNET) == 0 ? 0 : 1);
  int statut = 0;
  waitpid(pid, &statut, 0);
  return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}

void relancer_dans_olad(const std::string& filtre) {
  const char* partages = std::getenv("ORVANEL_OUTILS_PARTAGES");
  const fs::path outil = fs::path(partages ? partages : DOSSIER_OUTILS_PARTAGES) / "olad-ns.sh";
  ASSERT_TRUE(fs::exists(outil)) << outil << " introuvable (ORVANEL_OUTILS_PARTAGES le désigne)";
  // Resolved here because /proc/self/exe, read from the launched shell, would name the shell.
  const std::string moi = fs::read_symlink("/proc/self/exe");
  const std::string commande =
      "env ORVANEL_DANS_OLAD=1 '" + outil.string() + "' '" + moi + "' --gtest_filter=" + filtre;
  const int statut = std::system(commande.c_str());
  // A run killed by a signal has no exit code, so this is checked first. A failed ASSERT leaves
  // only this function, not the calling test.
  ASSERT_TRUE(WIFEXITED(statut)) << commande;
  EXPECT_EQ(WEXITSTATUS(statut), 0) << commande;
}

std::optional<std::vector<int>> dmx_de_olad() {
  FILE* f = popen("curl -s --max-time 2 '127.0.0.1:9090/get_dmx?u=1'", "r");
  if (!f) return std::nullopt;
  std::string texte;
  char t[4096];
  while (std::size_t n = fread(t, 1, sizeof t, f)) texte.append(t, n);
  pclose(f);
  // Parsing without exceptions: an empty answer, as when curl fails, gives a discarded value and
  // so nullopt.
  auto j = nlohmann::json::parse(texte, nullptr, false);
  if (j.is_discarded() || !j.contains("dmx")) return std::nullopt;
  return j["dmx"].get<std::vector<int>>();
}

// A failed query counts as not yet and is tried again. The delay is checked only between queries,
// so one begun just before the end can overrun it by curl's 2 s limit.
bool attendre_dmx(const std::function<bool(const std::vector<int>&)>& condition, std::chrono::milliseconds delai) {
  auto fin = std::chrono::steady_clock::now() + delai;
  while (std::chrono::steady_clock::now() < fin) {
    auto dmx = dmx_de_olad();
    if (dmx && condition(*dmx)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace essai
