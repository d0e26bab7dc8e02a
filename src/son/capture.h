// The platform's sound capture facility, as the listening side uses it: the
// active devices, the defaults, each device's default formats, and capture streams with a
// data and an error callback. The Linux host implements it on PulseAudio (src/plateforme/);
// tests give a scripted one. Every call may block the caller (the listening thread) for as
// long as the facility allows itself: the Linux one bounds each round trip to about 2 s.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace son {

// Sample types: the four the listening side reads, and any other.
enum class TypeEchantillon : std::uint8_t { entier16, entier32, octet, reel32, autre };

struct FormeSon {
  std::uint32_t frequence = 0;  // Hz
  std::uint32_t canaux = 0;
  TypeEchantillon type = TypeEchantillon::autre;
  bool operator==(const FormeSon&) const = default;
};

// A device as the facility lists it. `identifiant` names the same physical endpoint whatever
// the handle; `nom` is the name the system shows (none when it cannot be read).
struct Peripherique {
  std::string identifiant;
  std::optional<std::string> nom;
  bool bluetooth = false;  // the system says the device sits on a Bluetooth bus
  bool operator==(const Peripherique&) const = default;
};

// The device does not support that direction.
struct NonPris {
  bool operator==(const NonPris&) const = default;
};

// A default format, or "not supported", or a failure worded by the facility.
using ReponseForme = std::variant<FormeSon, NonPris, std::string>;

// A buffer of interleaved samples in the stream's format. Runs on the facility's own thread.
using RappelDonnees = std::function<void(std::span<const std::byte>)>;
// A stream failure worded by the facility. Runs on the facility's own thread.
using RappelErreur = std::function<void(std::string)>;

// A capture stream built on a device. Dropping it stops the capture and releases it; after
// that no callback starts any more.
class FluxCapture {
 public:
  virtual ~FluxCapture() = default;
  // Starts delivering buffers; a failure worded by the facility.
  virtual std::optional<std::string> demarrer() = 0;
};

class Capture {
 public:
  virtual ~Capture() = default;
  // Called at the start of each listing: a facility whose connection to the system failed
  // (a sound server restarted or hung) connects again here, so listening works again
  // without a restart.
  virtual void preparer_liste() {}
  // The active capture and playback devices in the system's order; none when the list
  // cannot be had at all.
  virtual std::optional<std::vector<Peripherique>> peripheriques() = 0;
  virtual std::optional<Peripherique> defaut_capture() = 0;
  virtual std::optional<Peripherique> defaut_lecture() = 0;
  virtual ReponseForme forme_capture(const Peripherique& p) = 0;
  virtual ReponseForme forme_lecture(const Peripherique& p) = 0;
  // Builds (without starting) a capture stream on the device with this format. On a playback
  // device it captures what the device plays. A failure is worded by the facility.
  virtual std::variant<std::unique_ptr<FluxCapture>, std::string> construire_flux(const Peripherique& p,
                                                                                  const FormeSon& forme,
                                                                                  RappelDonnees donnees,
                                                                                  RappelErreur erreur) = 0;
};

}  // namespace son
