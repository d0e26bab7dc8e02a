// The sound capture facility on PulseAudio (or PipeWire's PulseAudio service), for the
// listening thread, on the one connection that the audio output opened (`SystemeAudioPulse`). Outputs are
// sinks, captured through their monitor source; microphones are the sources that are not
// monitors; the defaults come from the server; a device's identifier is "sink:<name>" or
// "source:<name>", its shown name the description.
//
// Every round trip to the server (connecting, each query, building and starting a stream) is
// bounded to about 2 s: a hung server never freezes the caller. After a round trip that timed
// out, every call fails at once until the next listing, which tries again (the connection
// itself replaces a failed context every 2 s, as after a server restart).
// Called from the listening thread only; the streams' callbacks run on the mainloop thread
// and only hand their buffers or failures on (never lock, never wait).
#pragma once
#include <memory>

#include "plateforme/sortie_audio_pulse.h"
#include "son/capture.h"

namespace plateforme {

class CapturePulse final : public son::Capture {
 public:
  explicit CapturePulse(std::shared_ptr<SystemeAudioPulse> audio);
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

  struct Etat;  // the connection and the devices last listed

 private:
  std::shared_ptr<Etat> etat_;
};

}  // namespace plateforme
