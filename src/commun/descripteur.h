// A file descriptor closed when it goes out of scope.
#pragma once
#include <unistd.h>

#include <cerrno>

namespace commun {

class Descripteur {
 public:
  explicit Descripteur(int fd = -1) : fd_(fd) {}
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  ~Descripteur() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  bool ouvert() const { return fd_ >= 0; }
  // Holds `fd` from now on, closing the one held before; errno is kept as it was.
  void remplacer(int fd) {
    const int e = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    errno = e;
  }
  // Closes now, answering the errno of a failed close (0 on success).
  int fermer() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace commun
