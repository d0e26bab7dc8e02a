// Symbolic links standing for the acts' and evenings' folders.
#include "aide_liens.h"

#include <stdexcept>

namespace fs = std::filesystem;

namespace essai {

namespace {

// Parents come before their trash folders, and `poser_liens` relies on it: laying
// "actes/corbeille" first would create a real `actes`, and the link for "actes" would then be
// refused as already there.
const std::vector<std::string> kDossiers = {"actes", "soirees", "actes/corbeille", "soirees/corbeille"};

// Turns "actes/corbeille" into "actes-corbeille", so that the targets lie side by side and none is
// nested in another.
std::string a_plat(std::string dossier) {
  for (char& c : dossier)
    if (c == '/') c = '-';
  return dossier;
}

}  // namespace

std::vector<DossierEnLien> chaque_dossier_en_lien() {
  std::vector<DossierEnLien> liens;
  for (const std::string& dossier : kDossiers)
    for (bool absolu : {false, true})
      for (bool dehors : {false, true}) liens.push_back({dossier, absolu, dehors});
  return liens;
}

std::vector<std::vector<DossierEnLien>> quatre_dossiers_en_liens() {
  std::vector<std::vector<DossierEnLien>> formes;
  for (bool absolu : {false, true}) {
    std::vector<DossierEnLien> liens;
    // The two flags go together: one layout is relative and inside, the other absolute and
    // outside.
    for (const std::string& dossier : kDossiers) liens.push_back({dossier, absolu, absolu});
    formes.push_back(liens);
  }
  return formes;
}

std::string nommer(const std::vector<DossierEnLien>& liens) {
  std::string nom;
  for (const DossierEnLien& l : liens)
    nom += l.dossier + (l.absolu ? " absolute" : " relative") + (l.dehors ? " outside; " : " inside; ");
  return nom;
}

std::vector<fs::path> poser_liens(const fs::path& donnees, const fs::path& ailleurs,
                                  const std::vector<DossierEnLien>& liens) {
  std::vector<fs::path> cibles;
  for (const DossierEnLien& l : liens) {
    const fs::path cible = (l.dehors ? ailleurs : donnees / "disque") / ("deplace-" + a_plat(l.dossier));
    const fs::path lien = donnees / l.dossier;
    fs::create_directories(cible);
    fs::create_directories(lien.parent_path());
    if (fs::exists(fs::symlink_status(lien))) throw std::logic_error("already there: " + lien.string());
    // A relative link is resolved from the real folder that holds it, hence both canonical paths.
    // When `actes` is already a link to `disque/deplace-actes`, its trash link must read
    // "../deplace-actes-corbeille", without "disque". Both folders must exist by now for
    // `canonical` to work.
    const fs::path texte = l.absolu ? fs::absolute(cible) : fs::canonical(cible).lexically_relative(fs::canonical(lien.parent_path()));
    fs::create_directory_symlink(texte, lien);
    cibles.push_back(cible);
  }
  return cibles;
}

}  // namespace essai
