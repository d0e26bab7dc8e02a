/*
 * Starts a throwaway PulseAudio daemon in a fresh temporary folder, waits until it answers, and
 * takes it down again. The constructor records the pid only once the daemon replies with spk as
 * its default sink, so pid_ serves both as the readiness flag and as the target of the
 * destructor's signals. pactl() reaches the daemon through the socket under dossier_, for that
 * readiness check as well as for callers.
 */
#include "aide_pulse.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace essai_pulse {

DemonPulse::DemonPulse() {
  char modele[] = "/tmp/orvanel-pulse-XXXXXX";
  if (!mkdtemp(modele)) return;
  dossier_ = modele;
  const std::string env = "env XDG_RUNTIME_DIR=" + dossier_ + " PULSE_RUNTIME_PATH=" + dossier_ + "/pulse HOME=" + dossier_ +
                          " PULSE_SERVER= ";
  const std::string commande =
      env + "pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit=yes -n "
            "--load='module-null-sink sink_name=spk rate=48000 sink_properties=device.description=Essai' "
            "--load='module-native-protocol-unix' --enable-memfd=no --log-target=file:" +
      dossier_ + "/pa.log >/dev/null 2>&1";
  if (std::system(commande.c_str()) != 0) return;
  setenv("PULSE_SERVER", ("unix:" + dossier_ + "/pulse/native").c_str(), 1);
  // When the tries run out, pid_ stays -1 and pret() answers false.
  for (int i = 0; i < 50; ++i) {
    std::ifstream f(dossier_ + "/pulse/pid");
    pid_t p = -1;
    if (f >> p && p > 0 && pactl("info").find("Default Sink: spk") != std::string::npos) {
      pid_ = p;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

DemonPulse::~DemonPulse() {
  if (pid_ > 0) {
    // A daemon frozen by SIGSTOP would leave SIGTERM pending, so it is resumed first.
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    // Signal 0 only probes: 50 waits of 50 ms give 2.5 s before SIGKILL.
    for (int i = 0; i < 50 && kill(pid_, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (kill(pid_, 0) == 0) kill(pid_, SIGKILL);
  }
  if (!dossier_.empty()) std::system(("rm -rf '" + dossier_ + "'").c_str());
}

std::string DemonPulse::pactl(const std::string& arguments) const {
  const std::string commande = "timeout 5 env PULSE_SERVER=unix:" + dossier_ + "/pulse/native pactl " + arguments + " 2>&1";
  std::string sortie;
  if (FILE* f = popen(commande.c_str(), "r")) {
    std::array<char, 512> tampon;
    size_t n;
    while ((n = fread(tampon.data(), 1, tampon.size(), f)) > 0) sortie.append(tampon.data(), n);
    pclose(f);
  }
  while (!sortie.empty() && (sortie.back() == '\n' || sortie.back() == ' ')) sortie.pop_back();
  return sortie;
}

}  // namespace essai_pulse
