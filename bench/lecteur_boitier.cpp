// The box's end of a pseudo-terminal for the output benchmarks: reads what the program writes,
// cuts it into 518-byte "DMX USB Pro" messages and writes one line per message, the
// CLOCK_MONOTONIC time in nanoseconds at which its last byte was read.
//   lecteur_boitier /dev/ttyPEER > instants
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "port_brut.h"

namespace {

constexpr std::size_t taille_message = 518;

std::int64_t maintenant_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void ecrire_instant(std::int64_t ns) {
  char ligne[32];
  auto [fin, erreur] = std::to_chars(ligne, ligne + sizeof ligne - 1, ns);
  *fin++ = '\n';
  (void)!write(STDOUT_FILENO, ligne, static_cast<std::size_t>(fin - ligne));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lecteur_boitier <pty>\n");
    return 2;
  }
  const int fd = ouvrir_port_brut(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  // Each message starts with 0x7E: bytes found where a message should start are skipped.
  std::size_t dans_message = 0;
  unsigned char tampon[8192];
  for (;;) {
    const ssize_t n = read(fd, tampon, sizeof tampon);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    const std::int64_t quand = maintenant_ns();
    for (ssize_t i = 0; i < n; ++i) {
      if (dans_message == 0 && tampon[i] != 0x7E) continue;
      if (++dans_message == taille_message) {
        ecrire_instant(quand);
        dans_message = 0;
      }
    }
  }
}
