// A temporary data folder for one test.
#include "aide_dossier.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

// Gives a test its own folder, made by `mkdtemp`, with helpers that write, read and list files in
// it. The destructor reopens permissions before it deletes, and collects errors in a code it
// ignores so that cleanup does not throw.
DossierTemporaire::DossierTemporaire() {
  std::string modele = (std::filesystem::temp_directory_path() / "orvanel-donnees-XXXXXX").string();
  // `mkdtemp` replaces the six X in place, so it needs a writable buffer, and the path is taken
  // only afterwards.
  if (::mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp");
  chemin_ = modele;
}

DossierTemporaire::~DossierTemporaire() {
  std::error_code ignoree;
  // Folders made unwritable by a test are opened again so that they can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(chemin_, ignoree);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignoree)) {
    if (it->is_directory(ignoree)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ignoree);
    }
  }
  // The iterator yields what is inside the folder, not the folder itself, which is therefore
  // opened separately.
  std::filesystem::permissions(chemin_, std::filesystem::perms::owner_all, ignoree);
  std::filesystem::remove_all(chemin_, ignoree);
}

std::string contenu(const std::filesystem::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void ecrire(const std::filesystem::path& chemin, std::string_view texte) {
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  f.write(texte.data(), static_cast<std::streamsize>(texte.size()));
}

std::vector<std::string> noms_dans(const std::filesystem::path& dossier) {
  std::vector<std::string> noms;
  std::error_code ignoree;
  // A missing folder gives an end iterator here, hence an empty list and no exception.
  for (const auto& e : std::filesystem::directory_iterator(dossier, ignoree)) {
    std::string nom = e.path().filename().string();
    if (nom != "boitier.json") noms.push_back(std::move(nom));
  }
  std::sort(noms.begin(), noms.end());
  return noms;
}
