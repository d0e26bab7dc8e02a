// The music folder: extension test, name check, listing, and the copy under a free name
// (chosen under an flock on the folder, the temporary ".copie" held by an flock of its own
// while it is written).
#include "son/dossier_musiques.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commun/fichiers.h"
#include "commun/minuscules.h"
#include "commun/texte.h"
#include "commun/utf8.h"

namespace son {
namespace {

constexpr std::string_view refus_nom = "Cette musique n'est pas dans le dossier des musiques.";

// The last component of a path as bytes, trailing separators ignored; empty for none.
std::string_view dernier_composant(const std::string& chemin) {
  std::string_view v(chemin);
  while (v.size() > 1 && v.back() == '/') v.remove_suffix(1);
  if (v == "/") return {};
  const auto barre = v.rfind('/');
  return barre == std::string_view::npos ? v : v.substr(barre + 1);
}

// The extension of a last component, or nothing (see `est_une_musique`).
std::optional<std::string_view> extension(std::string_view composant) {
  if (composant.empty() || composant == "." || composant == "..") return std::nullopt;
  const auto point = composant.rfind('.');
  if (point == std::string_view::npos || point == 0) return std::nullopt;
  return composant.substr(point + 1);
}

bool egal_ascii_sans_casse(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto bas = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (bas(a[i]) != bas(b[i])) return false;
  }
  return true;
}

bool fichier_regulier(const std::filesystem::path& chemin) {
  struct stat etat;
  return ::stat(chemin.c_str(), &etat) == 0 && S_ISREG(etat.st_mode);
}

// A file descriptor closed at the end of its scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& autre) noexcept {
    if (this != &autre) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = autre.fd_;
      autre.fd_ = -1;
    }
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool ouvert() const { return fd_ >= 0; }

 private:
  int fd_;
};

// An flock held for the length of a scope.
class Flock {
 public:
  Flock(int fd, int sorte) : fd_(fd) {
    while (::flock(fd_, sorte) != 0 && errno == EINTR) {
    }
  }
  Flock(const Flock&) = delete;
  Flock& operator=(const Flock&) = delete;
  ~Flock() { ::flock(fd_, LOCK_UN); }

 private:
  int fd_;
};

// Reads up to `n` bytes (fewer only at the end); -1 with errno on failure.
ssize_t lire_plein(int fd, char* tampon, std::size_t n) {
  std::size_t lu = 0;
  while (lu < n) {
    const ssize_t r = ::read(fd, tampon + lu, n - lu);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    lu += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(lu);
}

// True when the two files hold the same bytes (a read failure counts as different).
bool memes_octets(const std::filesystem::path& a, const std::filesystem::path& b) {
  Fd fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
  Fd fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fa.ouvert() || !fb.ouvert()) return false;
  std::array<char, 65536> ta, tb;
  for (;;) {
    const ssize_t na = lire_plein(fa.get(), ta.data(), ta.size());
    const ssize_t nb = lire_plein(fb.get(), tb.data(), tb.size());
    if (na < 0 || nb < 0 || na != nb) return false;
    if (!std::equal(ta.begin(), ta.begin() + na, tb.begin())) return false;
    if (na == 0) return true;
  }
}

// Copies every byte of `source` into `destination` and flushes it; answers the errno (0 on success).
int copier_octets(int source, int destination) {
  std::array<char, 65536> tampon;
  for (;;) {
    const ssize_t n = lire_plein(source, tampon.data(), tampon.size());
    if (n < 0) return errno;
    if (n == 0) break;
    for (ssize_t ecrit = 0; ecrit < n;) {
      const ssize_t w = ::write(destination, tampon.data() + ecrit, static_cast<std::size_t>(n - ecrit));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      ecrit += w;
    }
  }
  return ::fsync(destination) == 0 ? 0 : errno;
}

// The name a copy takes: ":" and "\", legal on Linux but refused by the name check, become "_".
std::string nom_de_copie(std::string nom) {
  std::replace_if(nom.begin(), nom.end(), [](char c) { return c == ':' || c == '\\'; }, '_');
  return nom;
}

std::string candidat(const std::string& nom, unsigned long long n) {
  if (n == 1) return nom;
  const auto point = nom.rfind('.');
  const std::string tige = point == std::string::npos ? nom : nom.substr(0, point);
  const std::string ext = point == std::string::npos ? std::string() : nom.substr(point + 1);
  return tige + " (" + std::to_string(n) + ")." + ext;
}

std::string copie_impossible(int numero) { return "Copie de la musique impossible (" + commun::message_systeme(numero) + ")"; }

}  // namespace

std::filesystem::path dossier_musiques(const std::filesystem::path& dossier_appli) { return dossier_appli / "musiques"; }

bool est_une_musique(const std::filesystem::path& chemin) {
  const auto ext = extension(dernier_composant(chemin.native()));
  if (!ext || !commun::utf8_valide(*ext)) return false;
  for (std::string_view m : {"mp3", "wav", "m4a", "flac"})
    if (egal_ascii_sans_casse(*ext, m)) return true;
  return false;
}

std::string nom_de_fichier(const std::filesystem::path& chemin) {
  const std::string_view c = dernier_composant(chemin.native());
  if (c == "." || c == "..") return {};
  return commun::utf8_remplace(c);
}

bool nom_de_musique_recevable(std::string_view nom) {
  if (nom.empty() || nom == "." || nom == "..") return false;
  return nom.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

OuEchec<std::filesystem::path> chemin_de_musique(const std::filesystem::path& dossier_appli, std::string_view nom) {
  if (!nom_de_musique_recevable(nom)) return Echec{std::string(refus_nom)};
  auto chemin = dossier_musiques(dossier_appli) / std::string(nom);
  if (!fichier_regulier(chemin)) return Echec{std::string(refus_nom)};
  return chemin;
}

std::optional<std::string> musique_suivante(std::filesystem::directory_iterator& liste) {
  const std::filesystem::directory_iterator fin;
  while (liste != fin) {
    const std::filesystem::path chemin = liste->path();
    std::error_code e;
    liste.increment(e);
    if (e) liste = fin;
    if (fichier_regulier(chemin) && est_une_musique(chemin)) return nom_de_fichier(chemin);
  }
  return std::nullopt;
}

void trier_sans_casse(std::vector<std::string>& noms) {
  std::vector<std::pair<std::string, std::string>> cles;
  cles.reserve(noms.size());
  for (auto& n : noms) cles.emplace_back(commun::en_minuscules(n), std::move(n));
  std::stable_sort(cles.begin(), cles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < noms.size(); ++i) noms[i] = std::move(cles[i].second);
}

std::vector<std::string> lister_musiques(const std::filesystem::path& dossier_appli) {
  std::vector<std::string> noms;
  std::error_code e;
  std::filesystem::directory_iterator liste(dossier_musiques(dossier_appli), e);
  if (e) return noms;
  while (auto nom = musique_suivante(liste)) noms.push_back(std::move(*nom));
  trier_sans_casse(noms);
  return noms;
}

OuEchec<std::string> copier_musique(const std::filesystem::path& dossier_appli, const std::filesystem::path& source) {
  if (!est_une_musique(source)) return Echec{"Choisissez une musique MP3, WAV, M4A ou FLAC."};
  struct stat etat_source;
  if (::stat(source.c_str(), &etat_source) != 0) return Echec{"Musique illisible (" + commun::message_systeme(errno) + ")"};
  const auto dossier = dossier_musiques(dossier_appli);
  if (auto echec = commun::creer_dossiers(dossier)) return Echec{*echec};
  const std::string nom = nom_de_copie(nom_de_fichier(source));
  if (nom.empty()) return Echec{"Musique sans nom"};

  Fd fd_dossier(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd_dossier.ouvert()) return Echec{copie_impossible(errno)};
  for (unsigned long long n = 1;;) {
    const std::string nom_candidat = candidat(nom, n);
    const auto chemin = dossier / nom_candidat;
    auto temporaire = chemin;
    temporaire += ".copie";
    // Under the folder's lock: is the candidate taken, and if not, the temporary file
    // created exclusively and locked, or the copy running under that name.
    enum class Choix { Pris, Libre, EnCours, Echoue } choix;
    struct stat etat;
    Fd copie, en_cours;
    int erreur = 0;
    {
      Flock verrou(fd_dossier.get(), LOCK_EX);
      if (::stat(chemin.c_str(), &etat) == 0) {
        choix = Choix::Pris;
      } else {
        int fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == EEXIST) {
          // Only a plain file can be a copy running now; anything else (a FIFO, opened without
          // waiting for a writer) is a left-over name.
          en_cours = Fd(::open(temporaire.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
          struct stat s;
          if (en_cours.ouvert() && ::fstat(en_cours.get(), &s) == 0 && S_ISREG(s.st_mode) &&
              ::flock(en_cours.get(), LOCK_EX | LOCK_NB) != 0) {
            fd = -1;  // another copy writes it now
          } else {
            en_cours = Fd();
            ::unlink(temporaire.c_str());  // a left-over of a failed copy
            fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
          }
        }
        if (fd >= 0) {
          copie = Fd(fd);
          ::flock(copie.get(), LOCK_EX);
          choix = Choix::Libre;
        } else if (en_cours.ouvert()) {
          choix = Choix::EnCours;
        } else {
          erreur = errno;
          choix = Choix::Echoue;
        }
      }
    }
    switch (choix) {
      case Choix::Pris:  // the same music (same size, same bytes), or the next number
        if (S_ISREG(etat.st_mode) && etat.st_size == etat_source.st_size && memes_octets(source, chemin))
          return nom_candidat;
        ++n;
        continue;
      case Choix::EnCours: {  // wait for that copy to end, then look at this name again
        Flock attente(en_cours.get(), LOCK_SH);
        continue;
      }
      case Choix::Echoue:
        return Echec{copie_impossible(erreur)};
      case Choix::Libre:
        break;
    }
    Fd lecture(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!lecture.ouvert()) return Echec{copie_impossible(errno)};
    if (const int e = copier_octets(lecture.get(), copie.get())) return Echec{copie_impossible(e)};
    if (auto echec = commun::deplacer_sans_remplacer(temporaire, chemin)) {
      if (::stat(chemin.c_str(), &etat) == 0) {
        // Taken meanwhile, by another copy that finished between our look and our move: look
        // at this name again, so a copy of the same music is found instead of making a second.
        ::unlink(temporaire.c_str());
        continue;
      }
      return Echec{"Copie de la musique impossible (" + *echec + ")"};
    }
    if (::fsync(fd_dossier.get()) != 0) return Echec{copie_impossible(errno)};
    return nom_candidat;
  }
}

}  // namespace son
