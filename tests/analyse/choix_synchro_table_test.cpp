// The table of synchro choices shared with the screen's tests (tests/fixtures/choix_synchro.json):
// each value received goes through the shell's reader and must give the table's result for the
// shell. The screen's reading runs over the same table in tests/ui, so that a change on either
// side shows in one of the two.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "analyse/choix_synchro.h"
#include "commun/json/valeur.h"

namespace {

std::string lire_fichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

TEST(ChoixSynchroTable, LeLecteurDeLaCoquilleDonneCeQueDitLaTable) {
  const json::Valeur table = json::analyser(lire_fichier(DOSSIER_TESTS "/fixtures/choix_synchro.json"));
  const json::Valeur* cas = table.membre("cas");
  ASSERT_NE(cas, nullptr);
  ASSERT_TRUE(cas->est_tableau());
  ASSERT_GE(cas->elements.size(), 20u);
  for (const json::Valeur& c : cas->elements) {
    const std::string nom = c.membre("nom")->texte;
    const json::Valeur* texte = c.membre("texte");
    const json::Valeur entree = texte ? json::analyser(texte->texte) : *c.membre("entree");
    const json::Valeur* attendu = c.membre("coquille") ? c.membre("coquille") : c.membre("attendu");
    ASSERT_NE(attendu, nullptr) << nom;
    const analyse::ChoixSynchro lu = analyse::lire_choix_synchro(entree);
    EXPECT_EQ(analyse::ecrire_choix_synchro_valeur(lu), json::vers_nlohmann(*attendu)) << nom;
  }
}
