// Every file the program writes through a temporary file ("<name>.nouveau", then moved over the
// file) finds that name held by a second name of a file elsewhere: the file elsewhere keeps its
// content (the program's text is never written into it), and the write lands where it must.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "../donnees/aide_dossier.h"
#include "donnees/donnees.h"
#include "donnees/ecriture_donnees.h"
#include "soiree/fichier_soiree.h"
#include "sortie/choix_boitier.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/fichier_acte.h"
#include "spectacle/pistes.h"
#include "telecommande/telephones.h"

namespace fs = std::filesystem;

namespace {

struct Ecrivain {
  const char* nom;
  std::string fichier;  // relative to the data folder
  std::function<bool(const fs::path& d)> ecrire;  // true on success
};

spectacle::Acte acte() {
  spectacle::Acte a;
  a.id = "perso-1";
  a.nom = "Valse";
  a.musique = "a.wav";
  a.aLaMain = true;
  return a;
}

const std::vector<Ecrivain>& ecrivains() {
  static const std::vector<Ecrivain> liste = {
      {"the document", "donnees.json", [](const fs::path& d) { return !donnees::ecrire_donnees(d, donnees::Donnees{}); }},
      {"an act", "actes/perso-1.json", [](const fs::path& d) { return !spectacle::ecrire_acte(d, acte()); }},
      {"the day's copy of an act", "actes/copies/perso-1-2026-12-16.json.copie",
       [](const fs::path& d) {
         spectacle::copier_du_jour(d, spectacle::chemin_acte(d, "perso-1"), "2026-12-16");
         return fs::exists(d / "actes" / "copies" / "perso-1-2026-12-16.json");
       }},
      {"lanes", "actes/perso-1.blocs",
       [](const fs::path& d) {
         spectacle::Voie v;
         v.id = "v1";
         v.nom = "Face";
         v.lampes = {"l1"};
         v.muette = true;
         return !spectacle::ecrire_pistes(d, "perso-1", {v});
       }},
      {"an evening", "soirees/soiree-1.json",
       [](const fs::path& d) {
         soiree::Soiree s = soiree::nouvelle_soiree();
         s.id = "soiree-1";
         s.nom = "Bal";
         return !soiree::ecrire_soiree(d, s);
       }},
      {"the box chosen", "boitier.json",
       [](const fs::path& d) {
         sortie::ChoixBoitier c;
         c.modele = "sans";
         return !sortie::ecrire_choix_boitier(d, c);
       }},
      {"the paired phones", "telecommande.json",
       [](const fs::path& d) {
         return !telecommande::ecrire_telephones(d / "telecommande.json",
                                                 {{"0a1b2c3d", "Téléphone", std::string(64, 'a'), 1}});
       }},
  };
  return liste;
}

}  // namespace

TEST(Temporaires, UnSecondNomDUnFichierAilleursNeRecoitJamaisLeTexte) {
  for (const Ecrivain& e : ecrivains()) {
    SCOPED_TRACE(e.nom);
    DossierTemporaire donnees, ailleurs;
    const fs::path d = donnees.chemin(), dehors = ailleurs.chemin() / "garde";
    ASSERT_TRUE(spectacle::ecrire_acte(d, acte()) == std::nullopt);  // the copy's source, the lanes' act
    ecrire(dehors, "à garder");
    const fs::path temporaire = d / (e.fichier + ".nouveau");
    fs::create_directories(temporaire.parent_path());
    fs::remove(temporaire);
    ASSERT_EQ(::link(dehors.c_str(), temporaire.c_str()), 0);

    EXPECT_TRUE(e.ecrire(d));
    EXPECT_EQ(contenu(dehors), "à garder");
    EXPECT_EQ(fs::hard_link_count(dehors), 1u);
  }
}
