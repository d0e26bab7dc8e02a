// Feeds arbitrary bytes to the package unpacking, as a package (a tar, compressed with xz or
// not) unpacked into "paquet" of a scratch folder that also holds a file and a folder of its
// own. Accepted or refused, nothing outside "paquet" changes, and what is written under it
// holds no link leading out, no device, pipe or socket, and no set-id bit.
#include <sys/stat.h>

#include <cstdint>

#include "aide_fuzz.h"
#include "maj/depaquetage.h"
#include "maj/erreur_maj.h"

namespace {

namespace fs = std::filesystem;

bool descendant(const fs::path& cible) {
  if (cible.empty() || cible.is_absolute()) return false;
  for (const auto& partie : cible)
    if (partie == "..") return false;
  return true;
}

void verifier_depaquete(const fs::path& racine) {
  for (auto it = fs::recursive_directory_iterator(racine); it != fs::recursive_directory_iterator(); ++it) {
    struct stat etat {};
    fuzz::verifier(::lstat(it->path().c_str(), &etat) == 0);
    fuzz::verifier(S_ISREG(etat.st_mode) || S_ISDIR(etat.st_mode) || S_ISLNK(etat.st_mode));
    fuzz::verifier((etat.st_mode & (S_ISUID | S_ISGID)) == 0);
    if (S_ISLNK(etat.st_mode)) fuzz::verifier(descendant(fs::read_symlink(it->path())));
    if (S_ISDIR(etat.st_mode)) ::chmod(it->path().c_str(), 0700);  // so that it can be emptied
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  fuzz::vider();
  const auto paquet = fuzz::dossier() / "paquet";
  fs::create_directories(paquet);
  fuzz::ecrire(fuzz::dossier() / "dehors" / "garde", "à garder");
  fuzz::ecrire(fuzz::dossier() / "garde", "à garder aussi");
  const auto avant = fuzz::instantane(fuzz::dossier() / "dehors") + fuzz::lire(fuzz::dossier() / "garde");

  try {
    maj::depaqueter(fuzz::texte(octets, taille), paquet);
  } catch (const maj::ErreurMaj& e) {
    fuzz::verifier(*e.what() != '\0');
  }
  verifier_depaquete(paquet);
  std::size_t entrees = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(fuzz::dossier())) ++entrees;
  fuzz::verifier(entrees == 3);
  fuzz::verifier(fuzz::instantane(fuzz::dossier() / "dehors") + fuzz::lire(fuzz::dossier() / "garde") == avant);
  return 0;
}
