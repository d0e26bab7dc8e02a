// Temporary folders, commands, fixtures and the ffmpeg reference decode.
#include "aide_son.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace essai {

// mkdtemp replaces the X characters inside the string itself, so `modele` holds the real folder
// name only after the call. When it fails, the throw leaves no object and no destructor runs.
Dossier::Dossier() {
  std::string modele = (std::filesystem::temp_directory_path() / "orvanel-son-XXXXXX").string();
  if (::mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp");
  chemin_ = modele;
}

// The error_code overloads keep the destructor from throwing. The owner's rights are put back
// first, since remove_all could not empty a folder that a test left without write permission.
Dossier::~Dossier() {
  std::error_code e;
  std::filesystem::permissions(chemin_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, e);
  std::filesystem::remove_all(chemin_, e);
}

// A program that exits gives its own code; a failed fork or an end by signal gives -1. The child
// itself answers 126 when `sortie` cannot be opened and 127 when execvp fails.
int lancer(const std::vector<std::string>& arguments, const std::filesystem::path& sortie) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!sortie.empty()) {
      const int fd = ::open(sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0) ::_exit(126);
      ::dup2(fd, 1);
    }
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int etat = 0;
  while (::waitpid(pid, &etat, 0) < 0) {
  }
  return WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
}

void ecrire(const std::filesystem::path& chemin, std::string_view octets) {
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  f.write(octets.data(), static_cast<std::streamsize>(octets.size()));
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string lire(const std::filesystem::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

namespace {

void exiger(int code, std::string_view quoi) {
  if (code != 0) throw std::runtime_error("fixture: " + std::string(quoi) + " failed");
}

// The first call makes the whole set. If a tool fails, the exception leaves `fait` unset, so the
// next call starts again in the same folder.
const std::filesystem::path& dossier_fixtures() {
  static Dossier dossier;
  static std::once_flag fait;
  std::call_once(fait, [] {
    const auto wav = dossier / "balayage.wav";
    // Left goes from 200 up to 3000 Hz, right from 900 down to 300 Hz. This WAV comes first
    // because the four other files are encoded from it.
    exiger(lancer({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth", "6", "sine", "200-3000",
                   "sine", "900-300", "vol", "0.7"}),
           "sox");
    exiger(lancer({"flac", "--silent", "-f", "-o", (dossier / "balayage.flac").string(), wav.string()}), "flac");
    exiger(lancer({"lame", "--quiet", "-b", "128", wav.string(), (dossier / "balayage.mp3").string()}), "lame");
    exiger(lancer({"ffmpeg", "-v", "error", "-y", "-i", wav.string(), "-c:a", "aac", "-b:a", "160k",
                   (dossier / "balayage.m4a").string()}),
           "ffmpeg aac");
    exiger(lancer({"ffmpeg", "-v", "error", "-y", "-i", wav.string(), "-c:a", "alac",
                   (dossier / "balayage_alac.m4a").string()}),
           "ffmpeg alac");
  });
  return dossier.chemin();
}

}  // namespace

std::filesystem::path fixture(std::string_view nom) { return dossier_fixtures() / std::string(nom); }

std::vector<std::int16_t> decode_ffmpeg(const std::filesystem::path& fichier) {
  Dossier d;
  const auto brut = d / "ref.raw";
  exiger(lancer({"ffmpeg", "-v", "error", "-y", "-threads", "1", "-i", fichier.string(), "-f", "s16le", brut.string()}),
         "ffmpeg s16le");
  // Interleaved samples of two bytes: the 6 s stereo WAV gives 6 * 44100 * 2 = 529200 of them. The
  // bytes are read before `d` goes out of scope and removes the file.
  const std::string octets = lire(brut);
  std::vector<std::int16_t> e(octets.size() / 2);
  std::memcpy(e.data(), octets.data(), e.size() * 2);
  return e;
}

}  // namespace essai
