// A private PulseAudio daemon for a test: its own runtime folder, a null sink "spk"
// (described "Essai", 48 kHz, the default output) and the native protocol; this process is
// pointed at it through PULSE_SERVER. Stopped by its pid at the end; nothing is shared with
// other runs or developers.
#pragma once
#include <string>
#include <sys/types.h>

namespace essai_pulse {

class DemonPulse {
 public:
  DemonPulse();
  ~DemonPulse();
  DemonPulse(const DemonPulse&) = delete;
  DemonPulse& operator=(const DemonPulse&) = delete;

  bool pret() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& dossier() const { return dossier_; }
  // Runs `pactl <arguments>` against this daemon; its standard output, trimmed.
  std::string pactl(const std::string& arguments) const;

 private:
  std::string dossier_;
  pid_t pid_ = -1;
};

}  // namespace essai_pulse
