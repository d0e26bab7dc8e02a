// Test helpers of the output: a pseudo-terminal standing for a USB box (its other end read
// continuously), a port listing the tests control, a frame source, a temporary folder, a
// private network namespace and OLA's olad beside the test.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sortie/catalogue.h"
#include "sortie/message_usb_pro.h"
#include "sortie/metronome.h"
#include "sortie/ports_serie.h"
#include "sortie/source_trames.h"

namespace essai {

struct Recu {
  std::chrono::steady_clock::time_point quand;
  sortie::MessageUsbPro message;
};

// A box on a pty: `chemin` is a link to the pty's slave side; everything written there is
// read back and cut into 518-byte messages.
class BoitierPty {
 public:
  explicit BoitierPty(std::filesystem::path chemin);
  ~BoitierPty();
  const std::filesystem::path& chemin() const { return chemin_; }
  // Closes the pty and removes the link; once it returns, writes on the other side fail.
  void debrancher();
  void brancher();    // a new pty behind the same link
  std::vector<Recu> messages();
  std::size_t octets_recus();
  // Waits until at least `n` messages came (or the delay passed); answers the count.
  std::size_t attendre_messages(std::size_t n, std::chrono::milliseconds delai);

 private:
  void lire();
  std::filesystem::path chemin_;
  int maitre_ = -1;
  std::thread lecteur_;
  std::atomic<bool> fin_{false};
  std::mutex verrou_;
  std::condition_variable signal_;
  std::uint64_t tours_ = 0;  // turns of the reader's loop
  std::vector<std::uint8_t> octets_;
  std::vector<Recu> messages_;
};

// A listing the test sets; opening goes to the real termios code.
class PortsEssai final : public sortie::PortsSerie {
 public:
  void poser(std::vector<sortie::PortUsb> ports);
  std::vector<sortie::PortUsb> lister() override;
  std::variant<std::unique_ptr<sortie::PortOuvert>, sortie::ErreurPort> ouvrir(const std::string& nom,
                                                                              std::uint32_t vitesse) override;
  std::vector<std::string> ouverts();  // names opened so far, in order
  // When each write to an opened port started, in order, on the clock given to `noter_avec`
  // (the system's monotonic clock by default) when the port was opened.
  std::vector<std::chrono::steady_clock::time_point> ecritures();
  void noter_avec(std::function<std::chrono::steady_clock::time_point()> horloge);

 private:
  std::shared_ptr<std::mutex> verrou_ = std::make_shared<std::mutex>();
  std::function<std::chrono::steady_clock::time_point()> horloge_ = [] { return std::chrono::steady_clock::now(); };
  std::vector<sortie::PortUsb> ports_;
  std::vector<std::string> ouverts_;
  std::shared_ptr<std::vector<std::chrono::steady_clock::time_point>> ecritures_ =
      std::make_shared<std::vector<std::chrono::steady_clock::time_point>>();
};

// Frames numbered in channels 1-2 (channel 3 = 0xAA); the dark frame has channel 512 = 0x5D.
class SourceEssai final : public sortie::SourceTrames {
 public:
  void trame_du_moment(sortie::Trame& t) override;
  void trame_eteinte(sortie::Trame& t) override;
  bool trame_eteinte_sans_attendre(sortie::Trame& t) override;
  std::atomic<bool> lever{false};      // the next computations throw
  std::atomic<int> calculs{0};
  std::atomic<int> eteintes{0};
};
sortie::Trame trame_eteinte_essai();

// The output thread's clock for a test: time moves only when the thread sleeps (to the end of
// its sleep) or when the test moves it, and each sleep lasts until the test lets one more cycle
// run. The test thus steps through cycles and sees exactly what each one did.
class MetronomeEssai final : public sortie::Metronome {
 public:
  sortie::Instant maintenant() override;
  void attendre_jusqua(sortie::Instant echeance) override;
  void regler_fil() override {}

  // Waits until the thread sleeps after its first cycle (or has ended). False after 10 s.
  bool premier_cycle();
  // Ends `n` more sleeps (one cycle each, or more when a late wake-up leaves no time to sleep)
  // and waits until the thread sleeps again. False after 10 s.
  bool cycles(int n);
  // The thread's next wake-up comes `retard` after its deadline (a busy machine).
  void reveil_tardif(std::chrono::nanoseconds retard);
  // From now on every sleep ends at once at its deadline: the stop can run to its end.
  void liberer();
  // The deadline of each sleep, in order.
  std::vector<sortie::Instant> echeances();

 private:
  bool attendre_sommeil(std::unique_lock<std::mutex>& verrou);

  std::mutex verrou_;
  std::condition_variable signal_;
  sortie::Instant maintenant_ = sortie::Instant(std::chrono::hours(1));
  std::chrono::nanoseconds retard_{0};
  long permis_ = 0;  // sleeps the thread may still end
  bool endormi_ = false;
  bool libre_ = false;
  std::vector<sortie::Instant> echeances_;
};

// A fresh folder under the system's temporary folder, removed at the end.
class DossierTemporaire {
 public:
  DossierTemporaire();
  ~DossierTemporaire();
  const std::filesystem::path& chemin() const { return chemin_; }

 private:
  std::filesystem::path chemin_;
};

// The names in a folder, sorted.
std::vector<std::string> fichiers(const std::filesystem::path& dossier);

// Enters a private network namespace holding only loopback (up). False when not permitted.
bool entrer_espace_reseau_prive(std::string& raison);

// Whether this machine lets a process make a network namespace of its own (unshare -n).
bool espaces_reseau_permis();
// Runs the test `filtre` of this program again beside OLA's olad, inside the shared tool's
// private network namespace, with ORVANEL_DANS_OLAD set; fails the calling test when that run
// fails.
void relancer_dans_olad(const std::string& filtre);
// The 512 values olad's universe 1 last received (inside the tool's namespace); none when it
// does not answer.
std::optional<std::vector<int>> dmx_de_olad();
// Waits until what olad's universe 1 received satisfies `condition`; false after `delai`.
bool attendre_dmx(const std::function<bool(const std::vector<int>&)>& condition,
                  std::chrono::milliseconds delai = std::chrono::seconds(8));

}  // namespace essai
