// A reference writer for the output benchmark: writes a 518-byte "DMX USB Pro" message to a
// serial port every 33 ms on the same fixed schedule as the output thread (absolute deadlines on
// CLOCK_MONOTONIC, timer slack at its minimum, ordinary scheduling), for a number of seconds.
// Read through the same fake box beside the program, it shows how much the box's own relay adds
// to the periods measured at the box.
//   emetteur_boitier /dev/ttyUSB7 <seconds>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "port_brut.h"

namespace {

constexpr std::int64_t periode_ns = 33'000'000;

std::int64_t en_ns(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

timespec en_timespec(std::int64_t ns) {
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

std::array<unsigned char, 518> message_dmx() {
  std::array<unsigned char, 518> m{};
  m[0] = 0x7E;  // start, label 6 "send DMX", 513 bytes: start code and 512 channels, end
  m[1] = 6;
  m[2] = 513 & 0xFF;
  m[3] = 513 >> 8;
  m[517] = 0xE7;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: emetteur_boitier <port> <seconds>\n");
    return 2;
  }
  const int fd = ouvrir_port_brut(argv[1], O_WRONLY);
  if (fd < 0) return 1;
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  const auto message = message_dmx();
  timespec maintenant{};
  clock_gettime(CLOCK_MONOTONIC, &maintenant);
  std::int64_t echeance = en_ns(maintenant);
  const std::int64_t fin = echeance + static_cast<std::int64_t>(std::atof(argv[2]) * 1e9);
  while (echeance < fin) {
    echeance += periode_ns;
    const timespec quand = en_timespec(echeance);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &quand, nullptr) != 0) {
    }
    if (write(fd, message.data(), message.size()) < 0) return 1;
  }
  return 0;
}
