// Piece acts of no evening, left by a crash of an older version, go to the acts' trash at start
// with their lanes files; acts that an evening names, acts that are not pieces and everything
// when an evening cannot be read stay where they are.
#include <gtest/gtest.h>

#include "../donnees/aide_dossier.h"
#include "soiree/fichier_soiree.h"
#include "soiree/morceaux_orphelins.h"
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

void poser_soiree(const fs::path& d, const std::string& id, const std::vector<std::string>& actes) {
  soiree::Soiree s = soiree::nouvelle_soiree();
  s.id = id;
  for (const std::string& a : actes) s.morceaux.push_back(soiree::Morceau{a, 0, false, false, false, std::nullopt});
  ASSERT_FALSE(soiree::ecrire_soiree(d, s));
}

}  // namespace

TEST(MorceauxOrphelins, VontALaCorbeilleAvecLeursPistes) {
  DossierTemporaire d;
  for (const char* id : {"morceau-1", "morceau-2", "morceau-3", "perso-1"}) poser_acte(d.chemin(), id);
  ecrire(spectacle::dossier_actes(d.chemin()) / "morceau-9.piste.json", "{}");
  poser_acte(d.chemin(), "morceau-9");  // prepared channel by channel: not a hand-made piece
  poser_soiree(d.chemin(), "soiree-1", {"morceau-1"});
  ecrire(soiree::chemin_soiree(d.chemin(), "soiree-2"), "[\"pas une soirée\"]");
  EXPECT_EQ(soiree::ranger_morceaux_orphelins(d.chemin()), 0u);  // its pieces cannot be told
  EXPECT_TRUE(fs::exists(soiree::chemin_soiree(d.chemin(), "soiree-2")));  // nor is it set aside here

  poser_soiree(d.chemin(), "soiree-2", {"morceau-3", "morceau-absent"});
  EXPECT_EQ(soiree::ranger_morceaux_orphelins(d.chemin()), 1u);  // morceau-2
  fs::remove(soiree::chemin_soiree(d.chemin(), "soiree-2"));
  EXPECT_EQ(soiree::ranger_morceaux_orphelins(d.chemin()), 1u);  // morceau-3
  const fs::path actes = spectacle::dossier_actes(d.chemin());
  EXPECT_EQ(noms_dans(actes / "corbeille"),
            (std::vector<std::string>{"morceau-2.blocs", "morceau-2.json", "morceau-3.blocs", "morceau-3.json"}));
  for (const char* reste : {"morceau-1.json", "morceau-1.blocs", "perso-1.json", "morceau-9.json"})
    EXPECT_TRUE(fs::exists(actes / reste)) << reste;
}

// The evenings' folder moved to another disk behind a link: while the disk is absent (the link
// leads nowhere) the pieces cannot be told from orphans, and none moves; once it is back, the
// evenings are read through the link.
TEST(MorceauxOrphelins, UnDossierDesSoireesInjoignableNeRangeRien) {
  DossierTemporaire d, disque;
  poser_acte(d.chemin(), "morceau-1");
  poser_acte(d.chemin(), "morceau-2");
  const fs::path soirees = disque.chemin() / "soirees";
  fs::create_directory_symlink(soirees, soiree::dossier_soirees(d.chemin()));
  EXPECT_EQ(soiree::ranger_morceaux_orphelins(d.chemin()), 0u);
  EXPECT_TRUE(fs::exists(spectacle::chemin_acte(d.chemin(), "morceau-1")));

  fs::create_directories(soirees);
  poser_soiree(d.chemin(), "soiree-1", {"morceau-1"});
  EXPECT_EQ(soiree::ranger_morceaux_orphelins(d.chemin()), 1u);  // morceau-2
  EXPECT_TRUE(fs::exists(spectacle::chemin_acte(d.chemin(), "morceau-1")));
  EXPECT_TRUE(fs::exists(spectacle::dossier_actes(d.chemin()) / "corbeille" / "morceau-2.json"));
}
