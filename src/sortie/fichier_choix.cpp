// Writing "boitier.json" and its dated copies: the file text, the safe write, the free dated
// names, the "avant" copy and the setting aside of an unreadable file. Neither the copy nor the
// move ever replaces an existing file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>

#include "commun/temps.h"
#include "sortie/choix_boitier.h"

namespace sortie {
namespace fs = std::filesystem;

namespace {

std::string texte_json(std::string_view s) {
  return nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string entier(std::uint64_t v) {
  char t[24];
  return std::string(t, std::to_chars(t, t + sizeof t, v).ptr);
}

std::error_code erreur_systeme(int code = errno) { return {code, std::generic_category()}; }

std::error_code ecrire_tout(int fd, std::string_view texte) {
  while (!texte.empty()) {
    ssize_t n = ::write(fd, texte.data(), texte.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return erreur_systeme();
    }
    texte.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code synchroniser_dossier(const fs::path& dossier) {
  int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return erreur_systeme();
  int r = ::fsync(fd);
  int code = errno;
  ::close(fd);
  return r == 0 ? std::error_code{} : erreur_systeme(code);
}

// Writes `texte` into a new file `cible` that must not exist yet; flushed to disk.
std::error_code creer_fichier_neuf(const fs::path& cible, std::string_view texte, int drapeaux) {
  int fd = ::open(cible.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | drapeaux, 0600);
  if (fd < 0) return erreur_systeme();
  std::error_code e = ecrire_tout(fd, texte);
  if (!e && ::fsync(fd) != 0) e = erreur_systeme();
  ::close(fd);
  return e;
}

std::error_code renommer_sans_remplacer(const fs::path& de, const fs::path& vers) {
  if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, vers.c_str(), RENAME_NOREPLACE) != 0) return erreur_systeme();
  return {};
}

}  // namespace

std::string texte_choix_boitier(const ChoixBoitier& c) {
  std::vector<std::pair<std::string_view, std::string>> membres;  // keys in byte order
  if (!c.adresse.empty()) membres.emplace_back("adresse", texte_json(c.adresse));
  if (!c.confirme.empty()) membres.emplace_back("confirme", texte_json(c.confirme));
  if (!c.identite.empty()) membres.emplace_back("identite", texte_json(c.identite));
  membres.emplace_back("modele", texte_json(c.modele));
  if (!c.nom.empty()) membres.emplace_back("nom", texte_json(c.nom));
  if (!c.port.empty()) membres.emplace_back("port", texte_json(c.port));
  if (!c.serie.empty()) membres.emplace_back("serie", texte_json(c.serie));
  if (!c.adresse.empty()) membres.emplace_back("univers", entier(c.univers));
  membres.emplace_back("version", entier(c.version));
  std::string t = "{\n";
  for (std::size_t i = 0; i < membres.size(); ++i) {
    t += "  \"";
    t += membres[i].first;
    t += "\": ";
    t += membres[i].second;
    t += i + 1 < membres.size() ? ",\n" : "\n";
  }
  t += '}';
  return t;
}

std::error_code ecrire_choix_boitier(const fs::path& dossier, const ChoixBoitier& c) {
  std::error_code e;
  fs::create_directories(dossier, e);
  if (e) return e;
  fs::path nouveau = dossier / "boitier.json.nouveau";
  if ((e = creer_fichier_neuf(nouveau, texte_choix_boitier(c), O_TRUNC))) return e;
  if (::rename(nouveau.c_str(), (dossier / nom_fichier_choix).c_str()) != 0) return erreur_systeme();
  return synchroniser_dossier(dossier);
}

fs::path nom_date_libre(const fs::path& dossier, std::string_view prefixe) {
  std::int64_t s = std::max<std::int64_t>(0, commun::secondes_unix());
  std::string base = std::string(prefixe) + "-" + entier(static_cast<std::uint64_t>(s));
  fs::path candidat = dossier / (base + ".json");
  std::error_code e;
  for (std::uint64_t n = 2; fs::exists(fs::symlink_status(candidat, e)); ++n)
    candidat = dossier / (base + "-" + entier(n) + ".json");
  return candidat;
}

std::error_code garder_choix_avant(const fs::path& dossier) {
  fs::path source = dossier / nom_fichier_choix;
  std::ifstream entree(source, std::ios::binary);
  if (!entree) {
    std::error_code e;
    return fs::exists(fs::symlink_status(source, e)) ? erreur_systeme(EIO) : std::error_code{};
  }
  std::string texte((std::istreambuf_iterator<char>(entree)), std::istreambuf_iterator<char>());
  if (entree.bad()) return erreur_systeme(EIO);
  // The copy is made under a name of its own, then moved to the free dated name without
  // replacing anything; a name taken meanwhile just moves on to the next one.
  for (int essai = 0; essai < 100; ++essai) {
    fs::path cible = nom_date_libre(dossier, "boitier.avant");
    fs::path copie = cible;
    copie += ".copie";
    if (auto e = creer_fichier_neuf(copie, texte, O_EXCL)) return e;
    auto e = renommer_sans_remplacer(copie, cible);
    if (!e) return synchroniser_dossier(dossier);
    std::error_code ignore;
    fs::remove(copie, ignore);
    if (e.value() != EEXIST) return e;
  }
  return erreur_systeme(EEXIST);
}

std::error_code mettre_choix_de_cote(const fs::path& dossier) {
  for (int essai = 0; essai < 100; ++essai) {
    auto e = renommer_sans_remplacer(dossier / nom_fichier_choix, nom_date_libre(dossier, "boitier.illisible"));
    if (!e) return synchroniser_dossier(dossier);
    if (e.value() != EEXIST) return e;
  }
  return erreur_systeme(EEXIST);
}

void ecrire_choix_boitier_vue(const ChoixBoitier& c, std::string& d) {
  d += "{\"version\":" + entier(c.version);
  d += ",\"modele\":" + texte_json(c.modele);
  d += ",\"port\":" + texte_json(c.port);
  d += ",\"serie\":" + texte_json(c.serie);
  d += ",\"adresse\":" + texte_json(c.adresse);
  d += ",\"univers\":" + entier(c.univers);
  d += ",\"nom\":" + texte_json(c.nom);
  d += ",\"identite\":" + texte_json(c.identite);
  d += ",\"confirme\":" + texte_json(c.confirme);
  d += '}';
}

}  // namespace sortie
