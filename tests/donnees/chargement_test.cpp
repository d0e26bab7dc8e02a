// The load at start in a real data folder: no file, an unreadable file set aside (never over
// another file), refused lamp types kept aside, the day's backup once a day, plan pruning.
#include <gtest/gtest.h>

#include <regex>

#include "aide_documents.h"
#include "aide_dossier.h"
#include "commun/temps.h"
#include "donnees/chargement.h"
#include "donnees/ecriture_donnees.h"

using namespace donnees;

namespace {

// Puts a "donnees.json" in a temporary folder, loads it, and compares the returned document, the
// protection flag and the names and bytes left on disk. A readable file stays in place and is
// copied to "sauvegardes" under the day's date. An unreadable one is renamed with the Unix time
// and the defaults are returned; if the rename fails, the file stays and the flag is set. Names
// that carry the clock are checked by pattern or by a range of seconds.
std::string sauvegarde_du_jour() { return "donnees-" + commun::date_du_jour() + ".json"; }

// A lamp type that the check accepts, and one it refuses (no name).
std::string fiche(const char* id, const char* nom) {
  // Both arguments are pasted in without escaping, so neither may hold a quote or a backslash.
  return std::string(R"({"id":")") + id + R"(","nom":")" + nom + R"(","canaux":[{"nom":"Intensité","role":"intensite"}]})";
}

}  // namespace

TEST(Chargement, PremierDemarrageSansDossier) {
  DossierTemporaire d;
  // This folder is named but not created, and the load must not create it.
  const auto dossier = d.chemin() / "fr.kervalsoft.feltanes";
  const DocumentCharge charge = charger_donnees(dossier);
  EXPECT_EQ(charge.donnees, donnees_par_defaut());
  EXPECT_FALSE(charge.fichier_a_proteger);
  EXPECT_FALSE(std::filesystem::exists(dossier));
}

TEST(Chargement, DocumentLuSauvegardeUneFoisParJour) {
  DossierTemporaire d;
  ecrire(d.chemin() / "donnees.json", "{}");
  EXPECT_EQ(charger_donnees(d.chemin()).donnees, donnees_par_defaut());
  EXPECT_EQ(noms_dans(d.chemin()), (std::vector<std::string>{"donnees.json", "sauvegardes"}));
  EXPECT_EQ(noms_dans(d.chemin() / "sauvegardes"), std::vector<std::string>{sauvegarde_du_jour()});
  EXPECT_EQ(contenu(d.chemin() / "sauvegardes" / sauvegarde_du_jour()), "{}");
  // A second start the same day with another document leaves the day's backup as it was.
  ecrire(d.chemin() / "donnees.json", contenu(fixture("petit.json")));
  EXPECT_EQ(charger_donnees(d.chemin()).donnees, petit_document());
  // The backup still holds the first document, which shows that the second load did not write over
  // it.
  EXPECT_EQ(contenu(d.chemin() / "sauvegardes" / sauvegarde_du_jour()), "{}");
  EXPECT_EQ(noms_dans(d.chemin() / "sauvegardes"), std::vector<std::string>{sauvegarde_du_jour()});
  EXPECT_EQ(contenu(d.chemin() / "donnees.json"), contenu(fixture("petit.json")));
}

TEST(Chargement, FichierIllisibleMisDeCoteSansSauvegarde) {
  const struct {
    const char* cas;
    std::string octets;
  } cas[] = {
      {"pas du JSON", "ceci n'est pas un document"},
      {"UTF-8 invalide", "{\"lampes\":[{\"id\":\"a\",\"nom\":\"\xC3\x28\",\"adresse\":1}]}"},
      {"octet isolé hors texte", "{}\xFF"},
      {"marque d'ordre", "\xEF\xBB\xBF{}"},
      {"couleur de trois nombres", R"({"couleurs":[{"couleur":[1,2,3]}]})"},
  };
  // Each case has its own folder: a file set aside by the case before would break the count of one
  // below.
  for (const auto& c : cas) {
    DossierTemporaire d;
    ecrire(d.chemin() / "donnees.json", c.octets);
    // The clock is read on both sides of the load, so the check holds even if the second changes
    // during it.
    const std::int64_t avant = commun::secondes_unix();
    const DocumentCharge charge = charger_donnees(d.chemin());
    const std::int64_t apres = commun::secondes_unix();
    EXPECT_EQ(charge.donnees, donnees_par_defaut()) << c.cas;
    EXPECT_FALSE(charge.fichier_a_proteger) << c.cas;
    const auto noms = noms_dans(d.chemin());
    // A single name also proves that no "sauvegardes" folder was made for an unreadable file.
    ASSERT_EQ(noms.size(), 1u) << c.cas;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(noms[0], m, std::regex(R"(donnees\.illisible-(\d+)\.json)"))) << noms[0];
    const std::int64_t secondes = std::stoll(m[1]);
    EXPECT_TRUE(secondes >= avant && secondes <= apres) << c.cas;
    EXPECT_EQ(contenu(d.chemin() / noms[0]), c.octets) << c.cas;
  }
}

TEST(Chargement, FichierQuiNePeutEtreLuMisDeCote) {
  DossierTemporaire d;
  // A folder that bears the file's name cannot be read as a document but can still be renamed, and
  // what it holds moves with it.
  std::filesystem::create_directories(d.chemin() / "donnees.json" / "dedans");
  EXPECT_EQ(charger_donnees(d.chemin()).donnees, donnees_par_defaut());
  const auto noms = noms_dans(d.chemin());
  ASSERT_EQ(noms.size(), 1u);
  EXPECT_TRUE(noms[0].starts_with("donnees.illisible-"));
  EXPECT_TRUE(std::filesystem::exists(d.chemin() / noms[0] / "dedans"));
}

TEST(Chargement, LaMiseDeCoteNeRemplaceJamaisUnAutreFichier) {
  DossierTemporaire d;
  // The load may run in this second or the next, so both names are taken beforehand. If the second
  // is 1000, "donnees.illisible-1000.json" exists and the new file must get the ending "-2.json".
  const std::int64_t maintenant = commun::secondes_unix();
  // Files already set aside under the names of this second and the next one.
  for (std::int64_t s = maintenant; s <= maintenant + 1; ++s) {
    ecrire(d.chemin() / ("donnees.illisible-" + std::to_string(s) + ".json"), "ancien " + std::to_string(s));
  }
  ecrire(d.chemin() / "donnees.json", "nouveau");
  charger_donnees(d.chemin());
  for (std::int64_t s = maintenant; s <= maintenant + 1; ++s) {
    EXPECT_EQ(contenu(d.chemin() / ("donnees.illisible-" + std::to_string(s) + ".json")), "ancien " + std::to_string(s));
  }
  bool trouve = false;
  for (const auto& nom : noms_dans(d.chemin())) trouve |= nom.ends_with("-2.json") && contenu(d.chemin() / nom) == "nouveau";
  EXPECT_TRUE(trouve);
  EXPECT_FALSE(std::filesystem::exists(d.chemin() / "donnees.json"));
}

TEST(Chargement, MiseDeCoteImpossibleLeFichierEstProtege) {
  // A data folder so deep that "donnees.json" can be named but its set-aside name is too long
  // for the system: the move fails whoever runs the test.
  DossierTemporaire d;
  std::filesystem::path dossier = d.chemin();
  while (dossier.native().size() < 4070 - 200) dossier /= std::string(200, 'd');
  // The loop stops at 3870 bytes or more, and this last folder fills the rest; the 1 taken off is
  // for its slash. From 4047 bytes, for example, it gets 22 letters: 4047 + 1 + 22 = 4070.
  dossier /= std::string(4070 - dossier.native().size() - 1, 'e');
  ASSERT_EQ(dossier.native().size(), 4070u);
  std::filesystem::create_directories(dossier);
  ecrire(dossier / "donnees.json", "abîmé");
  const DocumentCharge charge = charger_donnees(dossier);
  EXPECT_EQ(charge.donnees, donnees_par_defaut());
  EXPECT_TRUE(charge.fichier_a_proteger);
  EXPECT_EQ(noms_dans(dossier), std::vector<std::string>{"donnees.json"});
  EXPECT_EQ(contenu(dossier / "donnees.json"), "abîmé");
}

TEST(Chargement, FichesRefuseesGardeesDeCote) {
  DossierTemporaire d;
  // The type "b" has no name and is refused. Lamp "p7" has 2 copies, so "p7" and "p7~2" stay in
  // the plan and "p7~3" goes; "ancienne" names no lamp but has no copy number, and stays.
  const std::string texte = R"({"profils":[)" + fiche("a", "A") + "," + fiche("b", "") + "," + fiche("c", "C") +
                            R"(],"lampes":[{"id":"p7","nom":"P","adresse":1,"exemplaires":2}],)"
                            R"("plan":{"p7":{"x":0.1},"p7~2":{"x":0.2},"p7~3":{"x":0.3},"ancienne":{"y":1}}})";
  ecrire(d.chemin() / "donnees.json", texte);
  const Donnees doc = charger_donnees(d.chemin()).donnees;
  ASSERT_EQ(doc.profils.size(), 2u);
  EXPECT_EQ(doc.profils[0].id, "a");
  EXPECT_EQ(doc.profils[1].id, "c");
  std::vector<std::string> places;
  for (const auto& [cle, p] : doc.plan) places.push_back(cle);
  EXPECT_EQ(places, (std::vector<std::string>{"ancienne", "p7", "p7~2"}));
  const auto noms = noms_dans(d.chemin());
  // The three names are the copy set aside, "donnees.json" and "sauvegardes".
  ASSERT_EQ(noms.size(), 3u);
  EXPECT_EQ(noms[0], "donnees.fiches-ecartees-" + noms[0].substr(24));
  EXPECT_TRUE(std::regex_match(noms[0], std::regex(R"(donnees\.fiches-ecartees-\d+\.json)")));
  // The copy set aside, the day's backup and "donnees.json" all keep the original bytes: the load
  // drops the refused type in memory only.
  EXPECT_EQ(contenu(d.chemin() / noms[0]), texte);
  EXPECT_EQ(contenu(d.chemin() / "sauvegardes" / sauvegarde_du_jour()), texte);
  EXPECT_EQ(contenu(d.chemin() / "donnees.json"), texte);
}

TEST(Chargement, PlanEllagueSansFicheRefuseeRienDEcritQueLaSauvegarde) {
  DossierTemporaire d;
  const std::string texte = R"({"lampes":[{"id":"p7","nom":"P","adresse":1,"exemplaires":2}],)"
                            R"("plan":{"p7~3":{"x":0.3},"p7~2":{"x":0.2},"x~2":{}}})";
  ecrire(d.chemin() / "donnees.json", texte);
  const Donnees doc = charger_donnees(d.chemin()).donnees;
  // "p7~3" is beyond the 2 copies and "x~2" belongs to no lamp, so one place out of three is left.
  EXPECT_EQ(doc.plan.size(), 1u);
  EXPECT_TRUE(doc.plan.contains("p7~2"));
  // Pruned places alone cause no copy to be set aside, unlike a refused lamp type.
  EXPECT_EQ(noms_dans(d.chemin()), (std::vector<std::string>{"donnees.json", "sauvegardes"}));
  EXPECT_EQ(contenu(d.chemin() / "donnees.json"), texte);
}
