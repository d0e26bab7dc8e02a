// Private mount namespaces, read-only remounts, tmpfs and FAT through FUSE for the tests.
// And the disk that fails on demand (tests/outils/disque_en_panne.cpp) with its control file.
#include "aide_montages.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace essai {

namespace {

constexpr long kMagieFuse = 0x65735546;

// The failing disk, when fuse3 was there to build it ("" when not).
#ifdef OUTIL_DISQUE_EN_PANNE
constexpr const char* kDisqueEnPanne = OUTIL_DISQUE_EN_PANNE;
#else
constexpr const char* kDisqueEnPanne = "";
#endif

// Prints the current `errno`, so a caller whose failure did not come from a system call must set
// it first. `_exit` leaves at once, without running the test framework's own exit code in the
// child.
[[noreturn]] void echouer(const char* quoi, const fs::path& chemin) {
  std::fprintf(stderr, "%s %s: %s\n", quoi, chemin.c_str(), std::strerror(errno));
  ::_exit(90);
}

// Runs a program with these arguments, its output thrown away; its exit status (127 when it
// cannot be run).
int executer(const std::vector<std::string>& arguments) {
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    const int nul = ::open("/dev/null", O_WRONLY);
    ::dup2(nul, STDOUT_FILENO);
    ::dup2(nul, STDERR_FILENO);
    // The pointers lead into the strings of `arguments`, which stay alive until `execvp` replaces
    // the process; the list must end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  // 128 stands for a child that did not exit by itself, such as one ended by a signal.
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128;
}

// A folder that cannot be asked counts as not being FUSE.
bool est_fuse(const fs::path& dossier) {
  struct statfs s {};
  return ::statfs(dossier.c_str(), &s) == 0 && s.f_type == kMagieFuse;
}

// The device of a folder's mount (0 when it cannot be asked, as on a disk that refuses it).
dev_t appareil(const fs::path& dossier) {
  struct stat s {};
  return ::stat(dossier.c_str(), &s) == 0 ? s.st_dev : 0;
}

// Replaces the control file whole (a new file renamed over it): the disk never reads half a line.
void remplacer(const fs::path& controle, const std::string& texte) {
  // Kept beside the control file, so the rename stays on one file system and replaces it in one
  // step.
  const fs::path nouveau = controle.string() + ".nouveau";
  {
    std::ofstream f(nouveau, std::ios::binary | std::ios::trunc);
    f << texte;
    // Flushed and checked before the rename: a failed write must not replace a good control file.
    if (!f.flush()) echouer("write", nouveau);
  }
  if (::rename(nouveau.c_str(), controle.c_str()) != 0) echouer("rename", controle);
}

}  // namespace

std::string montages_impossibles(bool avec_fat) {
  if (::geteuid() != 0) return "mounts need root";
  const fs::path essai = fs::temp_directory_path() / ("montage-essai-" + std::to_string(::getpid()));
  fs::create_directories(essai / "m");
  // The attempt is made in a child because a process that has left its mount namespace cannot
  // simply be put back. The exit code says which step failed, and the parent turns it into a
  // sentence.
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    if (::unshare(CLONE_NEWNS) != 0) ::_exit(1);
    // A new namespace may still share mount events with the one it was copied from; making the
    // whole tree private stops the mounts below from showing outside.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(2);
    if (::mount("tmpfs", (essai / "m").c_str(), "tmpfs", 0, "size=1m") != 0) ::_exit(3);
    if (!avec_fat) ::_exit(0);
    if (::access("/dev/fuse", R_OK | W_OK) != 0) ::_exit(4);
    if (executer({"truncate", "-s", "2M", (essai / "m" / "fat").string()}) != 0 ||
        executer({"mkfs.vfat", (essai / "m" / "fat").string()}) != 0)
      ::_exit(5);
    fs::create_directory(essai / "m" / "f");
    // The exit status alone is not enough: the folder must also really be a FUSE mount.
    if (executer({"fusefat", "-o", "rw+", (essai / "m" / "fat").string(), (essai / "m" / "f").string()}) != 0 ||
        !est_fuse(essai / "m" / "f"))
      ::_exit(6);
    ::umount2((essai / "m" / "f").c_str(), MNT_DETACH);
    ::_exit(0);
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  std::error_code e;
  // The error code keeps a failed cleanup from throwing and hiding the answer.
  fs::remove_all(essai, e);
  const int code = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128;
  switch (code) {
    case 0: return "";
    case 1: return "no private mount namespace (unshare -m refused)";
    case 2:
    case 3: return "no mounts in a private namespace";
    case 4: return "no /dev/fuse";
    case 5: return "no mkfs.vfat (Debian dosfstools)";
    // Takes code 6, and also 128 when the child did not exit by itself.
    default: return "no FAT through FUSE (Debian fusefat)";
  }
}

void isoler_les_montages() {
  // Must come first: making the tree private before leaving the shared namespace would change the
  // propagation of the machine's own mounts.
  if (::unshare(CLONE_NEWNS) != 0) echouer("unshare", "");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) echouer("mount --make-rprivate", "/");
}

void monter_sur_lui_meme(const fs::path& dossier) {
  // Needed before `lecture_seule` on an ordinary folder, since a remount is refused where nothing
  // is mounted.
  if (::mount(dossier.c_str(), dossier.c_str(), nullptr, MS_BIND, nullptr) != 0) echouer("mount --bind", dossier);
}

void lecture_seule(const fs::path& dossier, bool oui) {
  // With MS_BIND, the remount changes the flags of this one mount and not of the file system
  // beneath, which stays writable through its other paths. Leaving out MS_RDONLY makes it writable
  // again.
  const unsigned long drapeaux = MS_REMOUNT | MS_BIND | (oui ? MS_RDONLY : 0);
  if (::mount(nullptr, dossier.c_str(), nullptr, drapeaux, nullptr) != 0) echouer("mount -o remount", dossier);
}

void monter_tmpfs(const fs::path& dossier) {
  // What the folder held is hidden, not deleted, and shows again after `demonter`.
  if (::mount("tmpfs", dossier.c_str(), "tmpfs", 0, "size=4m,mode=0700") != 0) echouer("mount -t tmpfs", dossier);
}

void monter_fat(const fs::path& image, const fs::path& dossier) {
  // `truncate` creates the image at its full size first, because `mkfs.vfat` takes the size of the
  // file system from the file.
  if (executer({"truncate", "-s", "8M", image.string()}) != 0 || executer({"mkfs.vfat", image.string()}) != 0)
    echouer("mkfs.vfat", image);
  if (executer({"fusefat", "-o", "rw+", image.string(), dossier.string()}) != 0 || !est_fuse(dossier))
    echouer("fusefat", dossier);
}

void demonter(const fs::path& dossier) {
  // A detached unmount takes the folder out of the tree at once, even when a file on it is still
  // open.
  if (::umount2(dossier.c_str(), MNT_DETACH) != 0) echouer("umount", dossier);
}

std::string panne_impossible() {
  if (std::string pourquoi = montages_impossibles(false); !pourquoi.empty()) return pourquoi;
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
  if (*kDisqueEnPanne == '\0') return "the failing disk is not built: no fuse3 at configure time (Debian libfuse3-dev)";
  if (::access(kDisqueEnPanne, X_OK) != 0) return std::string("the failing disk is not built (") + kDisqueEnPanne + ")";
  return "";
}

void monter_en_panne(const fs::path& fond, const fs::path& point, const fs::path& controle) {
  if (*kDisqueEnPanne == '\0') {
    errno = ENOSYS;
    echouer("disque_en_panne (not built)", point);
  }
  // The device before the mount. If `point` already lay on a FUSE disk, the type alone would look
  // right at once; a changed device shows that the new mount is there.
  const dev_t avant = appareil(point);
  // Taken before the fork so the child can compare: if the parent died before the death signal was
  // set, that signal would never come, and the child must leave by itself.
  const pid_t parent = ::getpid();
  const pid_t enfant = ::fork();
  if (enfant < 0) echouer("fork", point);
  if (enfant == 0) {
    // The disk ends (and unmounts) with the process that mounted it.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) ::_exit(127);
    const int nul = ::open("/dev/null", O_WRONLY);
    ::dup2(nul, STDOUT_FILENO);
    ::execl(kDisqueEnPanne, "disque_en_panne", fond.c_str(), point.c_str(), controle.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < limite) {
    if (est_fuse(point) && appareil(point) != avant) return;
    int statut = 0;
    // Asked without blocking, so a disk program that ends early is reported at once instead of
    // after the full 20 seconds.
    if (::waitpid(enfant, &statut, WNOHANG) == enfant) {
      errno = ECHILD;
      echouer("disque_en_panne ended before mounting", point);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  errno = ETIMEDOUT;
  echouer("disque_en_panne", point);
}

void poser_panne(const fs::path& controle, std::string_view operation, int erreur, std::string_view chemin) {
  // The lines already there are kept and the new one goes last, so failures add up until
  // `lever_pannes`. A missing file reads as empty. For example, "lire", 5 and "actes" add the line
  // "lire 5 actes".
  std::ifstream f(controle, std::ios::binary);
  std::ostringstream texte;
  texte << std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  texte << operation << ' ' << erreur << ' ' << chemin << '\n';
  remplacer(controle, texte.str());
}

// The control file is emptied, not removed, by the same whole replacement.
void lever_pannes(const fs::path& controle) { remplacer(controle, ""); }

}  // namespace essai
