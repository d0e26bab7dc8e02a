// What the output keeps ready for a process that ends by a fatal signal (a library's g_error,
// an abort, a fault): the open box as an emergency reaches it (a descriptor, a destination, a
// dark frame in the box's framing), and the handshake by which the signal's handler asks the
// output thread for its dark frames or, when that thread cannot answer, sends them itself.
// Everything the handler touches here is a lock-free atomic or plain bytes prepared in advance.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "sortie/adresse_ipv4.h"
#include "sortie/message_usb_pro.h"
#include "sortie/paquets_artnet.h"

namespace sortie {

enum class VoieSecours : std::uint8_t {
  serie,       // the bytes are written to the box's serial port
  datagramme,  // the bytes go in one UDP datagram to `adresse`:`port`
};

// One open box as an emergency reaches it. Filled by its driver when it opens; only
// `sequence` changes afterwards. Lives as long as the driver.
struct IssueSecours {
  VoieSecours voie = VoieSecours::serie;
  int fd = -1;  // held by the driver for as long as it lives
  Ipv4 adresse;
  std::uint16_t port = 0;
  std::array<std::uint8_t, taille_artdmx> octets{};  // the all-zero frame in the box's framing
  std::size_t taille = 0;
  // ArtDmx: the sequence of the last packet the driver sent; an emergency packet follows it.
  std::atomic<std::uint8_t> sequence{0};
};

// The issue of a USB box written through `fd`: a DMX USB Pro message of 512 zero channels.
void preparer_issue_usb(IssueSecours& issue, int fd);
// The issue of an Art-Net box: an ArtDmx of 512 zero channels for `univers`, sent with the
// UDP socket `fd` to `adresse`:`port`.
void preparer_issue_artdmx(IssueSecours& issue, int fd, const Ipv4& adresse, std::uint16_t port,
                           std::uint16_t univers);

using TamponSecours = std::array<std::uint8_t, taille_artdmx>;
// The next emergency frame for `issue`, built in `tampon`: its dark bytes, and for Art-Net the
// sequence that follows `sequence`, which becomes it. Async-signal-safe: no lock, no allocation.
std::span<const std::uint8_t> trame_de_secours(const IssueSecours& issue, std::uint8_t& sequence,
                                               TamponSecours& tampon);

// The handshake between the output thread and a fatal signal's handler, for one output.
//   libre → demande (the handler asks) → par_le_fil (the output thread sends its dark frames)
//   → fait; or demande → par_le_gestionnaire (the thread did not answer in time: the handler
//   sends them). The normal stop goes libre → par_le_fil → fait, so a handler that comes
//   during it waits for it instead of writing over it.
class Secours {
 public:
  enum class Etat : int { libre, demande, par_le_fil, fait, par_le_gestionnaire };

  // --- the output thread ---
  // At the thread's start: its kernel thread id, and the handshake free again.
  void commencer(int fil);
  // The issue of the driver that now gets the frames, or none.
  void publier(const IssueSecours* issue);
  // Before releasing the driver of `issue`: withdraws it. False when a handler has begun and
  // may be using it: the driver must then never be released (its descriptor stays open).
  bool retirer(const IssueSecours* issue);
  bool demandee() const { return etat_.load() == Etat::demande; }
  // Frames may go to the box as usual: no emergency began, no stop either.
  bool libre() const { return etat_.load() == Etat::libre; }
  // The thread takes the dark frames on itself (asked, or at its normal stop); false when the
  // handler already took them.
  bool prendre();
  void finir();

  // --- the signal's handler (async-signal-safe) ---
  // From now on no issue that was published is released.
  void marquer_gestionnaire() { gestionnaire_.store(true); }
  int fil() const { return fil_.load(); }
  const IssueSecours* issue() const { return issue_.load(); }
  Etat etat() const { return etat_.load(); }
  // Asks the output thread; answers the state found (demande when the request is made now).
  Etat demander();
  // The handler takes the frames on itself: from `demande`, or from any state when it runs on
  // the output thread itself. False when the thread took them meanwhile.
  bool reprendre(bool de_force);

 private:
  std::atomic<Etat> etat_{Etat::libre};
  std::atomic<const IssueSecours*> issue_{nullptr};
  std::atomic<int> fil_{0};
  std::atomic<bool> gestionnaire_{false};
};

static_assert(std::atomic<Secours::Etat>::is_always_lock_free);
static_assert(std::atomic<const IssueSecours*>::is_always_lock_free);
static_assert(std::atomic<std::uint8_t>::is_always_lock_free);

}  // namespace sortie
