// A user who moved the acts' or evenings' folder (or a trash folder) to another disk and left a
// link in its place: every command that creates, saves, removes or trashes act and evening
// files works through the link, the files land where it points, and the link stays a link.
#include <gtest/gtest.h>

#include "aide_liens.h"
#include "aide_theatre.h"
#include "soiree/fichier_soiree.h"
#include "spectacle/fichier_acte.h"

namespace fs = std::filesystem;
using essai::Theatre;

namespace {

nlohmann::json voie_nommee(const std::string& nom) {
  return {{"id", "v1"}, {"nom", nom}, {"lampes", {"l1"}}, {"muette", true}, {"blocs", nlohmann::json::array()}};
}

std::vector<std::string> actes_de(const nlohmann::json& vue) {
  std::vector<std::string> a;
  for (const auto& m : vue["morceaux"]) a.push_back(m["acte"]);
  return a;
}

std::vector<std::string> morceaux_du_fichier(const fs::path& d, const std::string& id) {
  const auto lue = soiree::lire_fichier_soiree(d, id);
  std::vector<std::string> a;
  if (std::holds_alternative<soiree::Soiree>(lue))
    for (const soiree::Morceau& m : std::get<soiree::Soiree>(lue).morceaux) a.push_back(m.acte);
  return a;
}

bool fichier(const fs::path& p) { return fs::is_regular_file(fs::symlink_status(p)); }

// Each command of the acts and evenings on the data folder as it is; every file checked where
// the folders (links or not) lead.
void jouer_les_commandes(Theatre& t) {
  const fs::path d = t.dossier(), actes = d / "actes", corbeille = actes / "corbeille";
  t.poser_musique("a.wav", 1);
  t.poser_musique("b.wav", 1);

  const auto cree = t.appeler("creer_acte", {{"nom", "Un"}, {"musique", "a.wav"}});
  ASSERT_TRUE(cree.succes) << cree.texte;
  const std::string acte = cree.valeur()["id"];
  EXPECT_TRUE(fichier(actes / (acte + ".json")));
  const auto modifie = t.appeler("modifier_acte", {{"acte", {{"id", acte}, {"nom", "Deux"}, {"voies", {voie_nommee("v")}}}}});
  ASSERT_TRUE(modifie.succes) << modifie.texte;
  EXPECT_NE(contenu(actes / (acte + ".json")).find("\"Deux\""), std::string::npos);
  EXPECT_TRUE(fichier(actes / (acte + ".blocs")));
  const auto range = t.appeler("acte_a_la_corbeille", {{"id", acte}});
  ASSERT_TRUE(range.succes) << range.texte;
  EXPECT_TRUE(fichier(corbeille / (acte + ".json")));
  EXPECT_TRUE(fichier(corbeille / (acte + ".blocs")));
  EXPECT_FALSE(fs::exists(actes / (acte + ".json")));

  const auto soiree = t.appeler("creer_soiree", {{"nom", "Bal"}});
  ASSERT_TRUE(soiree.succes) << soiree.texte;
  const std::string id = soiree.valeur()["id"];
  const auto ajout = t.appeler("soiree_ajouter", {{"id", id}, {"musiques", {"a.wav", "b.wav", "a.wav"}}, {"apres", nullptr}});
  ASSERT_TRUE(ajout.succes) << ajout.texte;
  const std::vector<std::string> morceaux = actes_de(ajout.valeur());
  ASSERT_EQ(morceaux.size(), 3u);
  for (const std::string& p : morceaux) EXPECT_TRUE(fichier(actes / (p + ".json"))) << p;
  EXPECT_EQ(morceaux_du_fichier(d, id), morceaux);

  const auto retire = t.appeler("soiree_retirer", {{"id", id}, {"acte", morceaux[0]}});
  ASSERT_TRUE(retire.succes) << retire.texte;
  EXPECT_TRUE(fichier(corbeille / (morceaux[0] + ".json")));
  EXPECT_EQ(morceaux_du_fichier(d, id), (std::vector<std::string>{morceaux[1], morceaux[2]}));
  const auto morceau_range = t.appeler("acte_a_la_corbeille", {{"id", morceaux[1]}});
  ASSERT_TRUE(morceau_range.succes) << morceau_range.texte;
  EXPECT_TRUE(fichier(corbeille / (morceaux[1] + ".json")));
  EXPECT_EQ(morceaux_du_fichier(d, id), (std::vector<std::string>{morceaux[2]}));

  const auto soiree_rangee = t.appeler("soiree_a_la_corbeille", {{"id", id}});
  ASSERT_TRUE(soiree_rangee.succes) << soiree_rangee.texte;
  EXPECT_TRUE(fichier(d / "soirees" / "corbeille" / (id + ".json")));
  EXPECT_TRUE(fichier(corbeille / (morceaux[2] + ".json")));
  EXPECT_FALSE(fs::exists(soiree::chemin_soiree(d, id)));
}

}  // namespace

TEST(DossiersEnLiens, ChaqueDossierDeplaceAilleursGardeSesCommandes) {
  std::vector<std::vector<essai::DossierEnLien>> formes;
  for (const essai::DossierEnLien& l : essai::chaque_dossier_en_lien()) formes.push_back({l});
  for (const auto& quatre : essai::quatre_dossiers_en_liens()) formes.push_back(quatre);
  for (const auto& liens : formes) {
    SCOPED_TRACE(essai::nommer(liens));
    DossierTemporaire ailleurs;
    Theatre t(nullptr);
    const std::vector<fs::path> cibles = essai::poser_liens(t.dossier(), ailleurs.chemin(), liens);
    jouer_les_commandes(t);
    for (std::size_t i = 0; i < liens.size(); ++i) {
      EXPECT_TRUE(fs::is_symlink(t.dossier() / liens[i].dossier)) << liens[i].dossier;
      EXPECT_FALSE(fs::is_empty(cibles[i])) << liens[i].dossier << ": nothing landed where the link points";
    }
  }
}

// A trash folder that is a link to its own folder (".", "../actes", its absolute path): a move
// there would only rename the file where it stands, still listed. The trash fails with its own
// sentence and nothing moves; the act and the evening stay listed and can be trashed once the
// trash is a folder again.
TEST(DossiersEnLiens, UneCorbeilleQuiEstSonPropreDossierEstRefusee) {
  for (const std::string forme : {"point", "relatif", "absolu"}) {
    SCOPED_TRACE(forme);
    Theatre t(nullptr);
    const fs::path d = t.dossier();
    t.poser_musique("a.wav", 1);
    const std::string acte = t.appeler("creer_acte", {{"nom", "Un"}, {"musique", "a.wav"}}).valeur()["id"];
    const std::string soiree = t.appeler("creer_soiree", {{"nom", "Bal"}}).valeur()["id"];
    ASSERT_TRUE(t.appeler("soiree_ajouter", {{"id", soiree}, {"musiques", {"a.wav"}}, {"apres", nullptr}}).succes);
    for (const char* dossier : {"actes", "soirees"}) {
      const fs::path corbeille = d / dossier / "corbeille";
      fs::remove_all(corbeille);
      const fs::path texte = forme == "point" ? fs::path(".") : forme == "relatif" ? fs::path("..") / dossier : d / dossier;
      fs::create_directory_symlink(texte, corbeille);
    }
    const std::vector<std::string> actes_avant = noms_dans(d / "actes"), soirees_avant = noms_dans(d / "soirees");

    const auto range = t.appeler("acte_a_la_corbeille", {{"id", acte}});
    EXPECT_FALSE(range.succes);
    EXPECT_EQ(range.texte, "Impossible de ranger l'acte (Argument invalide)");
    const auto rangee = t.appeler("soiree_a_la_corbeille", {{"id", soiree}});
    EXPECT_FALSE(rangee.succes);
    EXPECT_EQ(rangee.texte, "Impossible de ranger la soirée (Argument invalide)");

    EXPECT_EQ(noms_dans(d / "actes"), actes_avant);
    EXPECT_EQ(noms_dans(d / "soirees"), soirees_avant);
    const nlohmann::json liste = t.appeler("actes").valeur();
    ASSERT_EQ(liste.size(), 2u);  // the act and the evening's song
    EXPECT_TRUE(liste[0]["id"] == acte || liste[1]["id"] == acte);
    EXPECT_EQ(t.appeler("soirees").valeur().size(), 1u);
    EXPECT_EQ(morceaux_du_fichier(d, soiree).size(), 1u);

    for (const char* dossier : {"actes", "soirees"}) {
      fs::remove(d / dossier / "corbeille");
      fs::create_directory(d / dossier / "corbeille");
    }
    EXPECT_TRUE(t.appeler("acte_a_la_corbeille", {{"id", acte}}).succes);
    EXPECT_TRUE(t.appeler("soiree_a_la_corbeille", {{"id", soiree}}).succes);
    EXPECT_TRUE(fichier(d / "actes" / "corbeille" / (acte + ".json")));
    EXPECT_TRUE(fichier(d / "soirees" / "corbeille" / (soiree + ".json")));
  }
}
