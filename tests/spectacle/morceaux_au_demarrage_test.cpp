// The start moves no act: a piece act that no evening names stays where it is, whatever the
// evenings' folder looks like at that start (missing, a link to a disk that is absent, the empty
// mount point of that disk).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "../donnees/aide_dossier.h"
#include "appli/application.h"
#include "programme/preparation.h"
#include "soiree/fichier_soiree.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/fichier_acte.h"

namespace fs = std::filesystem;

namespace {

void poser_acte(const fs::path& d, const std::string& id) {
  spectacle::Acte a;
  a.id = id;
  a.nom = id;
  a.aLaMain = true;
  ASSERT_FALSE(spectacle::ecrire_acte(d, a));
  ecrire(spectacle::chemin_blocs(d, id), "{\"format\": 1, \"voies\": []}");
}

// The program's start on the folder, in a process of its own.
void demarrer(const fs::path& dossier) {
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    auto application = std::make_shared<appli::Application>();
    ::_exit(appli::preparer_appli(*application, dossier) ? 1 : 0);
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
}

struct Disposition {
  const char* nom;
  // Lays the evenings' folder, as it is at the start, given where its disk holds it.
  std::function<void(const fs::path& soirees, const fs::path& disque)> poser;
};

}  // namespace

TEST(MorceauxAuDemarrage, AucunActeNeBouge) {
  const std::vector<Disposition> dispositions = {
      {"a folder of evenings", [](const fs::path&, const fs::path&) {}},
      {"no evenings folder", [](const fs::path& soirees, const fs::path&) { fs::remove_all(soirees); }},
      {"a link to an absent disk",
       [](const fs::path& soirees, const fs::path& disque) {
         fs::rename(soirees, disque / "soirees");
         fs::create_directory_symlink(disque / "absent" / "soirees", soirees);
       }},
      {"a link to the empty mount point of an absent disk",
       [](const fs::path& soirees, const fs::path& disque) {
         fs::rename(soirees, disque / "soirees");
         fs::create_directory(disque / "point-de-montage");
         fs::create_directory_symlink(disque / "point-de-montage", soirees);
       }},
      {"an empty folder", [](const fs::path& soirees, const fs::path& disque) {
         fs::rename(soirees, disque / "soirees");
         fs::create_directory(soirees);
       }}};
  for (const Disposition& disposition : dispositions) {
    SCOPED_TRACE(disposition.nom);
    DossierTemporaire d, disque;
    for (const char* id : {"morceau-1", "morceau-2", "morceau-3", "perso-1"}) poser_acte(d.chemin(), id);
    soiree::Soiree s = soiree::nouvelle_soiree();
    s.id = "soiree-1";
    s.morceaux = {soiree::Morceau{"morceau-1", 0, false, false, false, std::nullopt},
                  soiree::Morceau{"morceau-2", 0, false, false, false, std::nullopt}};
    ASSERT_FALSE(soiree::ecrire_soiree(d.chemin(), s));
    const fs::path actes = spectacle::dossier_actes(d.chemin());
    const std::vector<std::string> avant = noms_dans(actes);

    disposition.poser(soiree::dossier_soirees(d.chemin()), disque.chemin());
    demarrer(d.chemin());
    EXPECT_EQ(noms_dans(actes), avant);  // morceau-3, of no evening, stays too
    EXPECT_FALSE(fs::exists(actes / "corbeille") && !fs::is_empty(actes / "corbeille"));
  }
}
