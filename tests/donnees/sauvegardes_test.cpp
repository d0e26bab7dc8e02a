// Backup names and the listing of the backups folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "aide_dossier.h"
#include "donnees/sauvegardes.h"

using namespace donnees;

// Only the shape counts: fixed text around digits in the 4-2-2 layout. The calendar is not
// checked, so 0000-99-99 passes.
TEST(Sauvegardes, NomsReconnus) {
  for (const char* nom : {"donnees-2025-11-14.json", "donnees-0000-99-99.json"}) EXPECT_TRUE(est_une_sauvegarde(nom));
  for (const char* nom : {"../donnees.json", "donnees-2025-1-5.json", "donnees-2025-11-14.jsonx", "notes.txt",
                          "donnees-2025/11-14.json", "donnees-2025-11-1a.json", "Donnees-2025-11-14.json",
                          "donnees-2025-11-14.JSON", "donnees-2025_11-14.json", "donnees-../../..json",
                          "donnees-2025-11-14\n.json", ""}) {
    EXPECT_FALSE(est_une_sauvegarde(nom)) << nom;
  }
  // The explicit length keeps the zero byte inside the view; a plain C string would end there. The
  // name has the 23 characters of a valid one, so length alone cannot reject it.
  EXPECT_FALSE(est_une_sauvegarde(std::string_view("donnees-2025-11-1\0.json", 23)));
  EXPECT_EQ(nom_sauvegarde("2025-11-14"), "donnees-2025-11-14.json");
}

TEST(Sauvegardes, ListeLaPlusRecenteDAbord) {
  DossierTemporaire d;
  // A missing backups folder counts as an empty list, not an error.
  EXPECT_TRUE(lister_sauvegardes(d.chemin()).empty());
  const auto dossier = d.chemin() / "sauvegardes";
  std::filesystem::create_directories(dossier);
  for (const char* nom : {"donnees-2025-11-14.json", "donnees-2025-11-15.json", "notes.txt", "donnees-2025-1-5.json"}) {
    std::ofstream(dossier / nom) << "{}";
  }
  // Entries are chosen by name alone, so this folder is listed too. Fixed-width dates make reverse
  // text order the same as newest first.
  std::filesystem::create_directory(dossier / "donnees-2024-01-01.json");
  EXPECT_EQ(lister_sauvegardes(d.chemin()),
            (std::vector<std::string>{"donnees-2025-11-15.json", "donnees-2025-11-14.json", "donnees-2024-01-01.json"}));
}
