// Private mount namespaces, read-only remounts, tmpfs and FAT through FUSE for the tests.
#include "aide_montages.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace fs = std::filesystem;

namespace essai {

namespace {

constexpr long kMagieFuse = 0x65735546;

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
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128;
}

bool est_fuse(const fs::path& dossier) {
  struct statfs s {};
  return ::statfs(dossier.c_str(), &s) == 0 && s.f_type == kMagieFuse;
}

}  // namespace

std::string montages_impossibles(bool avec_fat) {
  if (::geteuid() != 0) return "mounts need root";
  const fs::path essai = fs::temp_directory_path() / ("montage-essai-" + std::to_string(::getpid()));
  fs::create_directories(essai / "m");
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    if (::unshare(CLONE_NEWNS) != 0) ::_exit(1);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(2);
    if (::mount("tmpfs", (essai / "m").c_str(), "tmpfs", 0, "size=1m") != 0) ::_exit(3);
    if (!avec_fat) ::_exit(0);
    if (::access("/dev/fuse", R_OK | W_OK) != 0) ::_exit(4);
    if (executer({"truncate", "-s", "2M", (essai / "m" / "fat").string()}) != 0 ||
        executer({"mkfs.vfat", (essai / "m" / "fat").string()}) != 0)
      ::_exit(5);
    fs::create_directory(essai / "m" / "f");
    if (executer({"fusefat", "-o", "rw+", (essai / "m" / "fat").string(), (essai / "m" / "f").string()}) != 0 ||
        !est_fuse(essai / "m" / "f"))
      ::_exit(6);
    ::umount2((essai / "m" / "f").c_str(), MNT_DETACH);
    ::_exit(0);
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  std::error_code e;
  fs::remove_all(essai, e);
  const int code = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128;
  switch (code) {
    case 0: return "";
    case 1: return "no private mount namespace (unshare -m refused)";
    case 2:
    case 3: return "no mounts in a private namespace";
    case 4: return "no /dev/fuse";
    case 5: return "no mkfs.vfat (Debian dosfstools)";
    default: return "no FAT through FUSE (Debian fusefat)";
  }
}

void isoler_les_montages() {
  if (::unshare(CLONE_NEWNS) != 0) echouer("unshare", "");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) echouer("mount --make-rprivate", "/");
}

void monter_sur_lui_meme(const fs::path& dossier) {
  if (::mount(dossier.c_str(), dossier.c_str(), nullptr, MS_BIND, nullptr) != 0) echouer("mount --bind", dossier);
}

void lecture_seule(const fs::path& dossier, bool oui) {
  const unsigned long drapeaux = MS_REMOUNT | MS_BIND | (oui ? MS_RDONLY : 0);
  if (::mount(nullptr, dossier.c_str(), nullptr, drapeaux, nullptr) != 0) echouer("mount -o remount", dossier);
}

void monter_tmpfs(const fs::path& dossier) {
  if (::mount("tmpfs", dossier.c_str(), "tmpfs", 0, "size=4m,mode=0700") != 0) echouer("mount -t tmpfs", dossier);
}

void monter_fat(const fs::path& image, const fs::path& dossier) {
  if (executer({"truncate", "-s", "8M", image.string()}) != 0 || executer({"mkfs.vfat", image.string()}) != 0)
    echouer("mkfs.vfat", image);
  if (executer({"fusefat", "-o", "rw+", image.string(), dossier.string()}) != 0 || !est_fuse(dossier))
    echouer("fusefat", dossier);
}

void demonter(const fs::path& dossier) {
  if (::umount2(dossier.c_str(), MNT_DETACH) != 0) echouer("umount", dossier);
}

}  // namespace essai
