// The sound capture facility on PulseAudio (or PipeWire's PulseAudio service), with a
// threaded mainloop and a context of its own (thread of libpulse's mainloop), for Part
// 6.117. Outputs are sinks, captured through their monitor source; microphones are the
// sources that are not monitors; the defaults come from the server; a device's identifier is
// "sink:<name>" or "source:<name>", its shown name the description.
//
// Every round trip to the server (connecting, each query, building and starting a stream) is
// bounded to about 2 s: a hung server never freezes the caller. A round trip that times out
// drops the context; the next listing connects again (as after a server restart).
// Called from the listening thread only; the streams' callbacks run on the mainloop thread
// and only hand their buffers or failures on (never lock, never wait).
#pragma once
#include <memory>

#include "son/capture.h"

namespace plateforme {

class CapturePulse final : public son::Capture {
 public:
  CapturePulse();
  ~CapturePulse() override;
  CapturePulse(const CapturePulse&) = delete;
  CapturePulse& operator=(const CapturePulse&) = delete;

  void preparer_liste() override;
  std::optional<std::vector<son::Peripherique>> peripheriques() override;
  std::optional<son::Peripherique> defaut_capture() override;
  std::optional<son::Peripherique> defaut_lecture() override;
  son::ReponseForme forme_capture(const son::Peripherique& p) override;
  son::ReponseForme forme_lecture(const son::Peripherique& p) override;
  std::variant<std::unique_ptr<son::FluxCapture>, std::string> construire_flux(const son::Peripherique& p,
                                                                               const son::FormeSon& forme,
                                                                               son::RappelDonnees donnees,
                                                                               son::RappelErreur erreur) override;

  struct Etat;  // the mainloop, the context and the devices last listed

 private:
  std::shared_ptr<Etat> etat_;
};

}  // namespace plateforme
