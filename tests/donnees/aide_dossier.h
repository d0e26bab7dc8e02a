// A temporary data folder for one test, removed with everything in it at the end.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class DossierTemporaire {
 public:
  DossierTemporaire();
  ~DossierTemporaire();
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;
  const std::filesystem::path& chemin() const { return chemin_; }

 private:
  std::filesystem::path chemin_;
};

// The whole content of a file ("" when it cannot be read).
std::string contenu(const std::filesystem::path& chemin);
// Writes a file whole, replacing it.
void ecrire(const std::filesystem::path& chemin, std::string_view texte);
// The names in a folder, sorted, leaving out the box's own file "boitier.json", which the
// output writes at its first start.
std::vector<std::string> noms_dans(const std::filesystem::path& dossier);
