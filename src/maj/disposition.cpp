// Finding the per-user layout, putting a new version in place (over what a stopped
// installation left) and going back, never removing a folder a running program uses.
#include "maj/disposition.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "commun/descripteur.h"
#include "commun/fichiers.h"
#include "maj/depaquetage.h"
#include "maj/erreur_maj.h"
#include "maj/version_semantique.h"

namespace maj {
namespace fs = std::filesystem;
namespace {

// The one folder at the top of the unpacked package.
fs::path dossier_unique(const fs::path& arrivee) {
  std::vector<fs::path> entrees;
  for (const auto& e : fs::directory_iterator(arrivee)) entrees.push_back(e.path());
  if (entrees.size() != 1 || !fs::is_directory(fs::symlink_status(entrees[0])))
    throw ErreurMaj("le paquet ne tient pas dans un seul dossier de version");
  return entrees[0];
}

void exiger_programme(const fs::path& version) {
  const fs::path programme = version / "bin" / "orvanel";
  struct stat s {};
  if (lstat(programme.c_str(), &s) != 0 || !S_ISREG(s.st_mode) || (s.st_mode & S_IXUSR) == 0)
    throw ErreurMaj("le paquet n’a pas de programme bin/orvanel exécutable");
}

ErreurMaj pas_en_place(const fs::path& version, const std::string& cause) {
  return ErreurMaj("la version ne se met pas en place (" + version.filename().string() + ") : " + cause);
}

void deplacer_sans_remplacer(const fs::path& de, const fs::path& vers) {
  if (renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, vers.c_str(), RENAME_NOREPLACE) != 0)
    throw pas_en_place(vers, commun::message_systeme(errno));
}

void effacer(const fs::path& chemin) {
  std::error_code ignore;
  fs::remove_all(chemin, ignore);
}

// Never a folder a running program uses.
void effacer_si_libre(const fs::path& chemin) {
  if (!programme_en_marche_dans(chemin)) effacer(chemin);
}

constexpr std::string_view kArrivee = ".arrivee-";

// A private staging folder beside the versions, made with mode 0700 and locked (flock) while
// this installation uses it, so that another installation's clean-up leaves it alone. Removed
// with what it holds at the end of its scope.
class Arrivee {
 public:
  explicit Arrivee(const fs::path& racine) {
    std::string modele = (racine / (std::string(kArrivee) + "XXXXXX")).string();
    if (mkdtemp(modele.data()) == nullptr) throw ErreurMaj("dossier d’arrivée impossible : " + commun::message_systeme(errno));
    chemin_ = modele;
    verrou_.remplacer(open(modele.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!verrou_.ouvert() || flock(verrou_.fd(), LOCK_EX | LOCK_NB) != 0) {
      const int erreur = errno;
      effacer(chemin_);
      throw ErreurMaj("dossier d’arrivée impossible : " + commun::message_systeme(erreur));
    }
  }
  ~Arrivee() { effacer_si_libre(chemin_); }  // the lock held until it is gone
  Arrivee(const Arrivee&) = delete;
  Arrivee& operator=(const Arrivee&) = delete;
  const fs::path& chemin() const { return chemin_; }

 private:
  fs::path chemin_;
  commun::Descripteur verrou_;
};

// The staging folders that stopped installations left: every ".arrivee-*" folder but `garder`
// that no installation holds locked and no running program uses. Failures are ignored.
void retirer_arrivees_laissees(const fs::path& racine, const fs::path& garder) {
  std::error_code e;
  for (fs::directory_iterator i(racine, e); !e && i != fs::directory_iterator(); i.increment(e)) {
    const fs::path chemin = i->path();
    if (!chemin.filename().string().starts_with(kArrivee) || chemin.filename() == garder.filename()) continue;
    const commun::Descripteur dossier(open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dossier.ouvert() && flock(dossier.fd(), LOCK_EX | LOCK_NB) == 0) effacer_si_libre(chemin);
  }
}

// True when `courante` leads to `dossier`, or cannot be read (taken as leading there).
bool nommee_par_courante(const fs::path& racine, const fs::path& dossier) {
  std::error_code e;
  return fs::equivalent(racine / kCourante, dossier, e) || e;
}

// A folder of the version being installed left behind by an installation stopped before
// `courante` was switched: a real folder that `courante` does not name and no running program
// uses. It is moved to `de_cote` (in the staging folder, which goes with it); checked again
// there, it goes back if a program started from it meanwhile. Anything else of that name
// stays, and the new version's move then fails.
void ecarter_reste(const fs::path& racine, const fs::path& cible, const fs::path& de_cote) {
  constexpr const char* kEnService = "un programme en marche l’utilise";
  struct stat s {};
  if (lstat(cible.c_str(), &s) != 0 || !S_ISDIR(s.st_mode) || nommee_par_courante(racine, cible)) return;
  if (programme_en_marche_dans(cible)) throw pas_en_place(cible, kEnService);
  if (const auto echec = commun::deplacer_sans_remplacer(cible, de_cote)) throw pas_en_place(cible, *echec);
  if (programme_en_marche_dans(de_cote)) {
    commun::deplacer_sans_remplacer(de_cote, cible);
    throw pas_en_place(cible, kEnService);
  }
}

}  // namespace

bool programme_en_marche_dans(const fs::path& dossier) {
  std::error_code e;
  const fs::path lieu = fs::canonical(dossier, e);
  if (e) return false;
  const std::string dedans = lieu.string() + "/";
  constexpr std::string_view retire = " (deleted)";
  fs::directory_iterator processus("/proc", e);
  if (e) return true;
  for (; !e && processus != fs::directory_iterator(); processus.increment(e)) {
    const std::string pid = processus->path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code illisible;  // ended meanwhile, a kernel thread, another user's program
    std::string executable = fs::read_symlink(processus->path() / "exe", illisible).string();
    if (illisible) continue;
    if (executable.ends_with(retire)) executable.resize(executable.size() - retire.size());
    if (executable.starts_with(dedans)) return true;
  }
  return static_cast<bool>(e);
}

std::optional<Disposition> disposition_de(const fs::path& executable) {
  const fs::path bin = executable.parent_path();
  const fs::path version = bin.parent_path();
  if (executable.filename() != "orvanel" || bin.filename() != "bin" || version.filename().empty()) return std::nullopt;
  const fs::path racine = version.parent_path();
  std::error_code e;
  if (!fs::is_symlink(racine / kCourante, e)) return std::nullopt;
  const fs::path visee = fs::canonical(racine / kCourante, e);
  if (e || visee != fs::canonical(version, e) || e) return std::nullopt;
  return Disposition{racine, version.filename().string()};
}

void pointer_courante(const fs::path& racine, const std::string& version) {
  std::string lien = (racine / ".courante-XXXXXX").string();
  // A free name for the new link: made as a file, then replaced by the link.
  const int fd = mkstemp(lien.data());
  if (fd < 0) throw ErreurMaj("lien « courante » impossible : " + commun::message_systeme(errno));
  close(fd);
  unlink(lien.c_str());
  if (symlink(version.c_str(), lien.c_str()) != 0) throw ErreurMaj("lien « courante » impossible : " + commun::message_systeme(errno));
  if (rename(lien.c_str(), (racine / kCourante).c_str()) != 0) {
    const int erreur = errno;
    unlink(lien.c_str());
    throw ErreurMaj("lien « courante » impossible : " + commun::message_systeme(erreur));
  }
}

MiseEnPlace mettre_en_place(const Disposition& d, const std::string& version, std::string_view paquet) {
  const fs::path cible = d.racine / version;
  {
    const Arrivee arrivee(d.racine);
    retirer_arrivees_laissees(d.racine, arrivee.chemin());
    try {
      depaqueter(paquet, arrivee.chemin());
      const fs::path haut = dossier_unique(arrivee.chemin());
      exiger_programme(haut);
      ecarter_reste(d.racine, cible, haut.string() + ".reste");
      deplacer_sans_remplacer(haut, cible);
    } catch (const fs::filesystem_error& e) {
      throw ErreurMaj(e.what());
    }
  }  // the staging folder is removed here, before `courante` changes
  try {
    pointer_courante(d.racine, version);
  } catch (...) {
    effacer_si_libre(cible);
    throw;
  }
  return {d.racine, version, d.version};
}

void revenir(const MiseEnPlace& m) {
  pointer_courante(m.racine, m.ancienne);
  effacer_si_libre(m.racine / m.nouvelle);
}

void retirer_anciennes(const MiseEnPlace& m) {
  std::error_code e;
  for (const auto& entree : fs::directory_iterator(m.racine, e)) {
    const std::string nom = entree.path().filename().string();
    if (nom == m.nouvelle || nom == m.ancienne || !lire_version(nom)) continue;
    if (entree.is_directory(e) && !entree.is_symlink(e)) effacer_si_libre(entree.path());
  }
}

}  // namespace maj
