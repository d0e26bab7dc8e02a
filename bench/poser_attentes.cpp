// Lays down a data folder for the benchmark of waiting changes (bench/attente.mjs): its acts and
// evenings folders links to a disk beside it, with `soirees` evenings of 300 pieces (each piece's
// act and lanes, as the preparation lights them); each evening put in the trash by the program
// and cut by a crash once its record is written; then the disk taken away ("<disk>-absent") and
// a start, which keeps the records waiting for it. With `coupees` 0 the evenings stay whole.
//   poser_attentes <data folder> <disk folder> <evenings> <coupees: 0 or 1>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "appli/appli.h"
#include "appli/application.h"
#include "appli/repartiteur.h"
#include "programme/preparation.h"
#include "programme/table_du_programme.h"
#include "soiree/fichier_soiree.h"
#include "spectacle/fichier_acte.h"
#include "spectacle/pistes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMorceaux = 300;

// The lanes of a piece the preparation lit: four lanes of forty blocks.
std::vector<spectacle::Voie> voies_de_morceau() {
  std::vector<spectacle::Voie> voies;
  for (int v = 0; v < 4; ++v) {
    spectacle::Voie voie;
    voie.id = "v" + std::to_string(v);
    voie.nom = "Voie " + std::to_string(v);
    voie.lampes = {"l" + std::to_string(v)};
    for (int b = 0; b < 40; ++b) {
      spectacle::Bloc bloc;
      bloc.id = voie.id + "b" + std::to_string(b);
      bloc.debut = b * 5.0;
      bloc.duree = 4.0;
      bloc.nom = "Bloc";
      voie.blocs.push_back(std::move(bloc));
    }
    voies.push_back(std::move(voie));
  }
  return voies;
}

void poser(const fs::path& d, const fs::path& disque, int soirees) {
  for (const char* dossier : {"actes", "soirees"}) {
    fs::create_directories(disque / dossier / "corbeille");
    fs::create_directories(d);
    fs::create_directory_symlink(disque / dossier, d / dossier);
  }
  const std::string pistes = spectacle::texte_pistes(voies_de_morceau());
  for (int s = 1; s <= soirees; ++s) {
    soiree::Soiree soiree = soiree::nouvelle_soiree();
    soiree.id = "soiree-" + std::to_string(s);
    soiree.nom = "Soirée " + std::to_string(s);
    for (int k = 1; k <= kMorceaux; ++k) {
      spectacle::Acte acte;
      acte.id = "morceau-" + std::to_string(s) + "-" + std::to_string(k);
      acte.nom = "Morceau " + std::to_string(k);
      acte.musique = "m.wav";
      acte.duree = 200;
      acte.aLaMain = true;
      std::ofstream(disque / "actes" / (acte.id + ".json")) << spectacle::texte_acte(acte);
      std::ofstream(disque / "actes" / (acte.id + ".blocs")) << pistes;
      soiree.morceaux.push_back(soiree::Morceau{acte.id, 200, true, false, false, std::nullopt});
    }
    std::ofstream(disque / "soirees" / (soiree.id + ".json")) << soiree::texte_soiree(soiree);
  }
}

// The evening `s` put in the trash by the program in a child that dies once the record is
// written; the record then held aside, so that the next start does not carry it through.
void couper(const fs::path& d, const fs::path& tenus, int s) {
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    appli::Application application;
    if (appli::preparer_appli(application, d)) ::_exit(2);
    application.trouver_appli()->apres_etape_fichiers = [](std::string_view etape) {
      if (etape == "intention") ::_exit(0);
    };
    const std::shared_ptr<appli::Application> poignee(&application, [](appli::Application*) {});
    appli::Repartiteur r(appli::table_du_programme(), poignee);
    auto fini = std::make_shared<std::promise<void>>();
    auto attente = fini->get_future();
    r.repondre_commande("soiree_a_la_corbeille", R"({"id":"soiree-)" + std::to_string(s) + R"("})",
                        [fini](bool, std::string) { fini->set_value(); });
    attente.wait();
    ::_exit(1);
  }
  ::waitpid(enfant, nullptr, 0);
  for (const auto& f : fs::directory_iterator(d))
    if (f.path().filename().string().starts_with("changement-en-cours-"))
      fs::rename(f.path(), tenus / (std::to_string(s) + "-" + f.path().filename().string()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "poser_attentes <data folder> <disk folder> <evenings> <coupees: 0 or 1>\n";
    return 2;
  }
  const fs::path d = argv[1], disque = argv[2];
  const int soirees = std::atoi(argv[3]);
  poser(d, disque, soirees);
  if (std::atoi(argv[4]) != 0) {
    const fs::path tenus = d.parent_path() / "intentions-tenues";
    fs::create_directories(tenus);
    for (int s = 1; s <= soirees; ++s) couper(d, tenus, s);
    for (const auto& f : fs::directory_iterator(tenus)) {
      const std::string nom = f.path().filename().string();
      fs::rename(f.path(), d / nom.substr(nom.find('-') + 1));
    }
    fs::remove(tenus);
  }
  fs::rename(disque, disque.string() + "-absent");
  appli::Application application;
  if (appli::preparer_appli(application, d)) ::_exit(1);
  int en_attente = 0;
  for (const auto& f : fs::directory_iterator(d))
    if (f.path().filename().string().starts_with("changement-en-attente-")) ++en_attente;
  std::cout << en_attente << std::endl;
  ::_exit(0);  // the start's threads are not waited for
}
