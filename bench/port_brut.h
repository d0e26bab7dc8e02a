// The two ends of the benchmarks' pty box open their port the same way: raw, no echo, no
// line discipline, never as the controlling terminal.
#pragma once
#include <fcntl.h>
#include <termios.h>

#include <cstdio>

// The port opened with `mode` (O_RDONLY or O_WRONLY) and made raw; -1, with the reason on
// standard error, when it cannot be opened.
inline int ouvrir_port_brut(const char* chemin, int mode) {
  const int fd = open(chemin, mode | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(chemin);
    return -1;
  }
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}
