// A change of several files cut by a crash is carried through only over the files as they were
// when it was planned: a record whose files changed since (its new evening emptied, the evening
// it replaces saved again, an act it trashes edited) is set aside whole, nothing moved, and the
// files stay as they are. Before, the record put its files over whatever stood there: an emptied
// temporary file became the evening, and a later save was lost.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "../donnees/aide_dossier.h"
#include "aide_intention.h"
#include "commun/tout_ou_rien.h"

namespace fs = std::filesystem;

namespace {

class ContenusInchanges : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(d_ / "actes" / "corbeille");
    fs::create_directories(d_ / "soirees");
    ecrire(d_ / "actes" / "m1.json", "acte m1");
    ecrire(d_ / "soirees" / "s.json", "soirée avec m1");
  }
  // A piece removed as the program does it (its act into the trash, the evening written without
  // it), cut by a crash once its record is written.
  void couper() {
    couper_a_l_intention(d_, [this](commun::ToutOuRien& c) {
      if (c.deplacer(d_ / "actes" / "m1.json", d_ / "actes" / "corbeille" / "m1.json") ||
          c.ecrire(d_ / "soirees" / "s.json", "soirée sans m1"))
        ::_exit(2);
    });
  }
  std::vector<std::string> mis_de_cote() const {
    std::vector<std::string> r;
    for (const std::string& n : noms_dans(d_))
      if (n.starts_with("changement-en-cours-") && n.find(".illisible-") != std::string::npos) r.push_back(n);
    return r;
  }
  DossierTemporaire dossier_;
  const fs::path d_ = dossier_.chemin();
};

TEST_F(ContenusInchanges, UneIntentionDontLesFichiersOntChangeEstEcarteeSansRienDeplacer) {
  struct Cas {
    const char* nom;
    std::function<void(const fs::path& d)> changer;
    const char* soiree;  // the evening found afterwards
  };
  const std::vector<Cas> cas = {
      {"the new evening emptied (a save that failed on a full disk)",
       [](const fs::path& d) { ecrire(d / "soirees" / "s.json.nouveau", ""); }, "soirée avec m1"},
      {"the new evening rewritten by a later save",
       [](const fs::path& d) { ecrire(d / "soirees" / "s.json.nouveau", "soirée renommée avec m1"); }, "soirée avec m1"},
      {"the evening saved again since", [](const fs::path& d) { ecrire(d / "soirees" / "s.json", "soirée renommée"); },
       "soirée renommée"},
      {"the act it trashes edited since", [](const fs::path& d) { ecrire(d / "actes" / "m1.json", "acte m1 retouché"); },
       "soirée avec m1"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    fs::remove_all(d_);
    SetUp();
    couper();
    c.changer(d_);
    const std::string acte = contenu(d_ / "actes" / "m1.json");
    const commun::Reprise r = commun::reprendre_changements(d_);
    EXPECT_EQ(r.intentions_ecartees, 1u);
    EXPECT_EQ(r.changements_finis, 0u);
    EXPECT_EQ(contenu(d_ / "soirees" / "s.json"), c.soiree);
    EXPECT_EQ(contenu(d_ / "actes" / "m1.json"), acte);
    EXPECT_FALSE(fs::exists(d_ / "actes" / "corbeille" / "m1.json"));
    EXPECT_EQ(mis_de_cote().size(), 1u);
  }
  // Nothing changed: carried through.
  fs::remove_all(d_);
  SetUp();
  couper();
  EXPECT_EQ(commun::reprendre_changements(d_).changements_finis, 1u);
  EXPECT_EQ(contenu(d_ / "soirees" / "s.json"), "soirée sans m1");
  EXPECT_EQ(contenu(d_ / "actes" / "corbeille" / "m1.json"), "acte m1");
  EXPECT_EQ(mis_de_cote(), std::vector<std::string>{});
}

// What a record says its files held is read strictly: a wrong size or digest form is no record.
TEST_F(ContenusInchanges, CeQuUneIntentionDitDeSesFichiersEstLuStrictement) {
  const std::string debut = R"({"format":1,"mouvements":[{"de":"soirees/s.json.nouveau","vers":"soirees/s.json",)"
                            R"("remplacer":true,"lot":1,"essentiel":true,)";
  const std::string bonne = R"("empreinte":"0123456789abcdef0123456789abcdef")";
  EXPECT_TRUE(commun::lire_intention(debut + R"("source":{"taille":3,)" + bonne + R"(},"cible":null}]})"));
  EXPECT_TRUE(commun::lire_intention(debut + R"("cible":{"taille":0,)" + bonne + "}}]}"));
  for (const std::string& fin : std::vector<std::string>{
           R"("source":null}]})", R"("source":{"taille":-1,)" + bonne + "}}]}", R"("source":{"taille":1.5,)" + bonne + "}}]}",
        R"("source":{"taille":3,"empreinte":"0123"}}]})",
        R"("source":{"taille":3,"empreinte":"0123456789ABCDEF0123456789ABCDEF"}}]})", R"("source":{"taille":3}}]})",
        R"("cible":3}]})"})
    EXPECT_FALSE(commun::lire_intention(debut + fin)) << fin;
  // A target said of a move that replaces nothing.
  EXPECT_FALSE(commun::lire_intention(
      R"({"format":1,"mouvements":[{"de":"actes/a.json","vers":"actes/corbeille/a.json","remplacer":false,)"
      R"("lot":1,"essentiel":true,"cible":null}]})"));
}

}  // namespace
