// Finding the per-user layout, putting a new version in place and going back.
#include "maj/disposition.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "commun/fichiers.h"
#include "maj/depaquetage.h"
#include "maj/erreur_maj.h"
#include "maj/version_semantique.h"

namespace maj {
namespace fs = std::filesystem;
namespace {

// A private folder beside the versions, made with mode 0700.
fs::path dossier_d_arrivee(const fs::path& racine) {
  std::string modele = (racine / ".arrivee-XXXXXX").string();
  if (mkdtemp(modele.data()) == nullptr) throw ErreurMaj("dossier d’arrivée impossible : " + commun::message_systeme(errno));
  return modele;
}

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

void deplacer_sans_remplacer(const fs::path& de, const fs::path& vers) {
  if (renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, vers.c_str(), RENAME_NOREPLACE) != 0)
    throw ErreurMaj("la version ne se met pas en place (" + vers.filename().string() + ") : " + commun::message_systeme(errno));
}

void effacer(const fs::path& chemin) {
  std::error_code ignore;
  fs::remove_all(chemin, ignore);
}

}  // namespace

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
  const fs::path arrivee = dossier_d_arrivee(d.racine);
  const fs::path cible = d.racine / version;
  try {
    depaqueter(paquet, arrivee);
    const fs::path haut = dossier_unique(arrivee);
    exiger_programme(haut);
    deplacer_sans_remplacer(haut, cible);
  } catch (const fs::filesystem_error& e) {
    effacer(arrivee);
    throw ErreurMaj(e.what());
  } catch (...) {
    effacer(arrivee);
    throw;
  }
  effacer(arrivee);
  try {
    pointer_courante(d.racine, version);
  } catch (...) {
    effacer(cible);
    throw;
  }
  return {d.racine, version, d.version};
}

void revenir(const MiseEnPlace& m) {
  pointer_courante(m.racine, m.ancienne);
  effacer(m.racine / m.nouvelle);
}

void retirer_anciennes(const MiseEnPlace& m) {
  std::error_code e;
  for (const auto& entree : fs::directory_iterator(m.racine, e)) {
    const std::string nom = entree.path().filename().string();
    if (nom == m.nouvelle || nom == m.ancienne || !lire_version(nom)) continue;
    if (entree.is_directory(e) && !entree.is_symlink(e)) effacer(entree.path());
  }
}

}  // namespace maj
