/*
 * Tests how acts are read from JSON and found on disk. Pure functions are tried on literal
 * strings: the rules for ids and for piece names, and the strict parser. The folder tests use a
 * fixture that builds a fresh temporary data folder, writes small files into its `actes`
 * subfolder, and compares what a search by id and a full listing make of the same files. The
 * search gives either an act or a sentence of refusal, which the fixture folds into one string.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <variant>

#include "commun/json/valeur.h"
#include "spectacle/acte.h"
#include "spectacle/dossier_actes.h"

using namespace spectacle;
namespace fs = std::filesystem;

namespace {

class DossierActes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep two runs, or two tests of one run, from sharing a
    // folder.
    dossier_ = fs::temp_directory_path() / ("actes_essai_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dossier_);
    fs::create_directories(dossier_ / "actes");
  }
  void TearDown() override { fs::remove_all(dossier_); }
  void ecrire(const std::string& nom, const std::string& texte) {
    std::ofstream(dossier_ / "actes" / nom, std::ios::binary) << texte;
  }
  std::string trouve(std::string_view id) {
    const auto r = trouver_acte_a_la_main(dossier_, id);
    // One string for both outcomes: an act gives "acte " and its music, as "acte un.mp3", while a
    // refusal gives its sentence unchanged, so a single comparison also shows which of the two
    // came back.
    return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : "acte " + std::get<Acte>(r).musique;
  }
  fs::path dossier_;
};

}  // namespace

TEST(Actes, IdentifiantsEtMorceaux) {
  EXPECT_TRUE(est_un_identifiant("perso-1797206400-2"));
  EXPECT_TRUE(est_un_identifiant("morceau_é9"));
  for (const char* id : {"", "a.b", "a b", "../x", "a/b", "x\n"}) EXPECT_FALSE(est_un_identifiant(id)) << id;
  EXPECT_TRUE(est_un_morceau("morceau-12"));
  EXPECT_FALSE(est_un_morceau("Morceau-12"));
  EXPECT_FALSE(est_un_morceau("morceau"));
}

TEST_F(DossierActes, TrouverUnActeALaMain) {
  // The file says `aLaMain` false and holds an unknown key, yet perso-1 is expected to be found as
  // a hand-made act; prepare, with a `prepare.piste.json` beside it, is refused.
  ecrire("perso-1.json", R"({"id":"perso-1","nom":"Un","musique":"un.mp3","aLaMain":false,"autre":[1,2]})");
  ecrire("prepare.json", R"({"id":"prepare","musique":"p.wav"})");
  ecrire("prepare.piste.json", "{}");
  ecrire("ailleurs.json", R"({"id":"a b","musique":"ab.flac"})");
  ecrire("double.json", R"({"id":"double","id":"double"})");
  ecrire("nul.json", R"({"id":"nul","fin":null})");
  ecrire("vide.json", R"({"musique":"vide.mp3"})");
  EXPECT_EQ(trouve("perso-1"), "acte un.mp3");
  // Listed, but an id that cannot name a file is never found: no path is ever built from it.
  EXPECT_EQ(trouve("a b"), "Cet acte est introuvable.");
  EXPECT_EQ(trouve("prepare"), "Cet acte a été préparé d'avance, canal par canal : il ne se modifie pas ici.");
  for (const char* id : {"", "double", "nul", "absent", "../actes/perso-1"})
    EXPECT_EQ(trouve(id), "Cet acte est introuvable.") << id;
  const std::vector<Acte> actes = lister_actes(dossier_);
  // Seven files, three acts: the track file, the doubled key, the null value and the missing id
  // are left out of the list without failing it.
  ASSERT_EQ(actes.size(), 3u);
  EXPECT_EQ(actes[0].id, "a b");
  EXPECT_TRUE(actes[1].aLaMain);
  EXPECT_FALSE(actes[2].aLaMain);
}

TEST(Actes, LectureStricte) {
  const Acte a = lire_acte(
      R"({"id":"x","reperes":[{"t":1.5,"nom":"Intro","scene":{"l":{"allumee":true}},"fondu":2}],"duree":12})");
  ASSERT_EQ(a.reperes.size(), 1u);
  EXPECT_EQ(a.reperes[0].t, 1.5);
  EXPECT_TRUE(a.reperes[0].scene.at("l").allumee);
  EXPECT_EQ(a.duree, 12.0);
  // In turn: text after the object, a number for a name, an object where a list belongs, a song
  // with only its name, a byte order mark, and a list at the top.
  for (const char* texte : {R"({"id":"x"} x)", R"({"nom":3})", R"({"reperes":{}})", R"({"chansons":[{"nom":"a"}]})",
                            "\xEF\xBB\xBF{}", "[]"})
    EXPECT_THROW(lire_acte(texte), json::Erreur) << texte;
}
