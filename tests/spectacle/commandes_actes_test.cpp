// The act list, creation, trash and saved changes through the program's dispatcher, on a
// real data folder. No act is opened here: no sound is needed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <utility>
#include <vector>

#include "aide_theatre.h"
#include "spectacle/dossier_actes.h"
#include "spectacle/fichier_acte.h"

namespace fs = std::filesystem;
using essai::Theatre;

namespace {

// The inode of a file: a file rewritten safely is a new one.
ino_t inode(const fs::path& chemin) {
  struct stat e;
  // A file that cannot be examined gives 0, so two calls on a missing file would compare equal.
  // The comparisons below mean something only because their first inode comes from a file already
  // in place.
  return ::stat(chemin.c_str(), &e) == 0 ? e.st_ino : 0;
}

// The tests read this counter before and after a command to tell whether the command counted as a
// change.
std::uint32_t revision(Theatre& t) { return t.appli().compteur_revision.load(); }

// Each test gets a fresh fixture, so its revision starts at 0. The null given to the theatre
// leaves the program without a sound output, and opening an act then fails.
class SansSon : public ::testing::Test {
 protected:
  Theatre t{nullptr};
};

}  // namespace

TEST_F(SansSon, CreerUnActe) {
  // Listing with no acts folder yet answers an empty list and does not create the folder, which is
  // checked after the refusals.
  EXPECT_EQ(t.appeler("actes").texte, "[]");
  t.poser_musique("Valse.wav", 3);
  struct Refus {
    const char* nom;
    const char* musique;
    const char* phrase;
  };
  // Each row has a single cause of refusal: the blank name comes with a music that exists, and the
  // other rows have a good name. A path leading out of the music folder gets the same sentence as
  // a missing music, even when "../Valse.wav" ends with the name of a real one.
  for (const Refus r : {Refus{"  \t\n ", "Valse.wav", "Donnez un nom à l'acte."},
                        Refus{"Un", "Absente.wav", "Cette musique n'est pas dans le dossier des musiques."},
                        Refus{"Un", "../Valse.wav", "Cette musique n'est pas dans le dossier des musiques."},
                        Refus{"Un", "/etc/passwd", "Cette musique n'est pas dans le dossier des musiques."}}) {
    const essai::Appelee a = t.appeler("creer_acte", {{"nom", r.nom}, {"musique", r.musique}});
    EXPECT_FALSE(a.succes);
    EXPECT_EQ(a.texte, r.phrase) << r.nom << " " << r.musique;
  }
  EXPECT_FALSE(fs::exists(t.actes()));
  EXPECT_EQ(revision(t), 0u);

  // Blanks are trimmed before the name is cut to 60 characters. Cutting first would keep the two
  // leading spaces and leave only 58 x.
  const std::string long_nom = "  " + std::string(70, 'x') + " ";
  const essai::Appelee a = t.appeler("creer_acte", {{"nom", long_nom}, {"musique", "Valse.wav"}});
  ASSERT_TRUE(a.succes) << a.texte;
  const nlohmann::json r = a.valeur();
  const std::string id = r["id"];
  EXPECT_TRUE(id.starts_with("perso-"));
  EXPECT_EQ(r["nom"], std::string(60, 'x'));
  // The call gives no duration: the 3.0 comes from the music placed above with a length of 3.
  EXPECT_EQ(r["duree"], 3.0);
  EXPECT_EQ(revision(t), 1u);
  // The file holds exactly the act, and the answer is its compact form.
  spectacle::Acte attendu{id, std::string(60, 'x'), "Valse.wav", {}, 0, 3.0, {}, true};
  EXPECT_EQ(contenu(t.actes() / (id + ".json")), spectacle::texte_acte(attendu));
  EXPECT_EQ(a.texte, spectacle::resume_acte(attendu));
  EXPECT_EQ(t.appeler("actes").texte, "[" + a.texte + "]");
  EXPECT_FALSE(fs::exists(t.actes() / (id + ".blocs")));

  const std::string second = t.appeler("creer_acte", {{"nom", "Deux"}, {"musique", "Valse.wav"}}).valeur()["id"];
  EXPECT_NE(second, id);
  // Acts created in quick succession must still get different ids. The second is either the first
  // with "-2" added or another id that sorts after it as text.
  EXPECT_TRUE(second == id + "-2" || second > id) << second;
}

TEST_F(SansSon, MettreALaCorbeille) {
  t.poser_fichier("perso-1.json", R"({"id":"perso-1","nom":"Un","musique":"m.wav"})");
  t.poser_fichier("perso-1.blocs", R"({"voies":[]})");
  // The .piste.json beside the act is what sets it apart as prepared in advance, and such an act
  // is refused with a sentence of its own.
  t.poser_fichier("prepare.json", R"({"id":"prepare"})");
  t.poser_fichier("prepare.piste.json", R"({"pas":[]})");
  // The id written inside this file is the "../x" asked for below, so the refusal shows that an id
  // leading out of the folder does not match even when a file claims it.
  t.poser_fichier("evade.json", R"({"id":"../x"})");
  for (const char* id : {"absent", "../x", ""})
    EXPECT_EQ(t.appeler("acte_a_la_corbeille", {{"id", id}}).texte, "Cet acte est introuvable.") << id;
  EXPECT_EQ(t.appeler("acte_a_la_corbeille", {{"id", "prepare"}}).texte,
            "Cet acte a été préparé d'avance, canal par canal : il ne se modifie pas ici.");
  EXPECT_EQ(revision(t), 0u);

  const essai::Appelee a = t.appeler("acte_a_la_corbeille", {{"id", "perso-1"}});
  EXPECT_TRUE(a.succes);
  EXPECT_EQ(a.texte, "null");
  // The act and its lanes file go to the trash together, since lanes left behind would belong to
  // no act.
  EXPECT_EQ(noms_dans(t.actes() / "corbeille"), (std::vector<std::string>{"perso-1.blocs", "perso-1.json"}));
  EXPECT_EQ(revision(t), 1u);

  // A trash that cannot be made (a file in its place, a link to a disk that is absent): the
  // program's own sentence around the French words for the errno, never those words alone, and
  // the revision counted all the same.
  t.poser_fichier("perso-2.json", R"({"id":"perso-2"})");
  // Moving the trash aside frees its path for the obstacles below.
  fs::rename(t.actes() / "corbeille", t.dossier() / "ailleurs");
  const std::vector<std::pair<std::function<void()>, const char*>> corbeilles = {
      {[&] { ::ecrire(t.actes() / "corbeille", ""); }, "Impossible de ranger l'acte (Un élément du chemin n'est pas un dossier)"},
      {[&] { fs::create_directory_symlink(t.dossier() / "disque-absent", t.actes() / "corbeille"); },
       "Impossible de ranger l'acte (Aucun fichier ou dossier de ce nom)"},
  };
  for (const auto& [poser, phrase] : corbeilles) {
    // On the first turn nothing is there and fs::remove just returns false. On the second it takes
    // away the plain file, without which the link could not be created.
    fs::remove(t.actes() / "corbeille");
    poser();
    const std::uint32_t avant = revision(t);
    const essai::Appelee b = t.appeler("acte_a_la_corbeille", {{"id", "perso-2"}});
    EXPECT_FALSE(b.succes);
    EXPECT_EQ(b.texte, phrase);
    EXPECT_EQ(revision(t), avant + 1);
    // The act must stay where it was after a failed move, and the second turn relies on it to try
    // the same act again.
    EXPECT_TRUE(fs::exists(t.actes() / "perso-2.json"));
  }
}

TEST_F(SansSon, SansSortieSonRienNeSOuvre) {
  t.poser_musique("m.wav", 1);
  t.poser_fichier("perso-1.json", R"({"id":"perso-1","musique":"m.wav"})");
  const essai::Appelee a = t.appeler("ouvrir_acte", {{"id", "perso-1"}});
  EXPECT_FALSE(a.succes);
  EXPECT_EQ(a.texte, "sortie son introuvable");
  // The same arguments serve both commands, each finding its own key among them. With no act open,
  // the answer is about the missing act and not about the sound output.
  for (const char* commande : {"lecture", "aller_a"}) {
    const essai::Appelee b = t.appeler(commande, {{"joue", true}, {"position", 1}});
    EXPECT_EQ(b.texte, "Choisissez d'abord un acte.") << commande;
  }
  // Stopping when nothing plays is a success, not an error.
  EXPECT_TRUE(t.appeler("arret").succes);
  EXPECT_EQ(t.appeler("suivre_acte", {{"id", "perso-1"}}).texte, "Ouvrez d'abord cet acte.");
  EXPECT_EQ(t.appeler("essayer_acte", {{"acte", {{"id", "perso-1"}}}}).texte, "Ouvrez d'abord cet acte.");
  EXPECT_EQ(t.appeler("ajouter_repere", {{"id", "perso-1"}, {"nom", "a"}, {"scene", nlohmann::json::object()},
                                         {"fondu", 0}})
                .texte,
            "Ouvrez d'abord cet acte.");
}

TEST_F(SansSon, ModifierNEcritQueCeQuiChange) {
  // The marks are stored out of order on purpose, 5 before 1, so that the cleaned answer can be
  // told apart from what the file holds.
  t.poser_fichier("perso-1.json", R"({"id":"perso-1","nom":"Valse","musique":"m.wav","duree":180,)"
                                  R"("reperes":[{"t":5},{"t":1}]})");
  const fs::path acte = t.actes() / "perso-1.json";
  const fs::path blocs = t.actes() / "perso-1.blocs";
  // The change is taken by value, so adding the id leaves the caller's object as it was.
  const auto modifier = [&](nlohmann::json changement) {
    changement["id"] = "perso-1";
    return t.appeler("modifier_acte", {{"acte", changement}});
  };

  // Only the id: nothing written, the act as stored (marks as read, cleaned in the answer).
  ino_t avant = inode(acte);
  essai::Appelee a = modifier(nlohmann::json::object());
  ASSERT_TRUE(a.succes) << a.texte;
  EXPECT_EQ(inode(acte), avant);
  EXPECT_EQ(a.valeur()["reperes"][0]["t"], 1.0);
  EXPECT_EQ(a.valeur()["duree"], 180.0);
  EXPECT_EQ(a.valeur()["voiesModifiables"], true);
  EXPECT_EQ(revision(t), 0u);

  // A name of blanks keeps the old one; null leaves it.
  EXPECT_TRUE(modifier({{"nom", " \n "}}).succes);
  EXPECT_TRUE(modifier({{"nom", nullptr}}).succes);
  EXPECT_EQ(inode(acte), avant);

  // The stored marks out of order, sent back sorted: rewritten, the revision stays.
  a = modifier({{"reperes", {{{"t", 1}}, {{"t", 5}}}}});
  ASSERT_TRUE(a.succes) << a.texte;
  EXPECT_NE(inode(acte), avant);
  EXPECT_EQ(revision(t), 0u);
  // The file now holds the sorted marks, so a new reference inode is taken: sending the same marks
  // again must find nothing to write.
  avant = inode(acte);
  EXPECT_TRUE(modifier({{"reperes", {{{"t", 1}}, {{"t", 5}}}}}).succes);
  EXPECT_EQ(inode(acte), avant);

  // A rename alone: the act file, the revision, no lanes file.
  a = modifier({{"nom", "  Tango  "}});
  EXPECT_EQ(a.valeur()["nom"], "Tango");
  EXPECT_EQ(revision(t), 1u);
  EXPECT_FALSE(fs::exists(blocs));

  // Empty lanes and no lanes file: nothing; lanes: the file; the same lanes cleaned: kept.
  EXPECT_TRUE(modifier({{"voies", nlohmann::json::array()}}).succes);
  EXPECT_FALSE(fs::exists(blocs));
  // This lane needs cleaning: its lamp is listed twice and its start has five decimals. It comes
  // back with the id "v-l1", made from the lamp, and the start 1.23456 rounded to 1.235.
  const nlohmann::json voie = {{"lampes", {"l1", "l1"}}, {"blocs", {{{"debut", 1.23456}, {"duree", 2}}}}};
  a = modifier({{"voies", {voie}}});
  ASSERT_TRUE(a.succes) << a.texte;
  EXPECT_EQ(a.valeur()["voies"][0]["id"], "v-l1");
  EXPECT_EQ(a.valeur()["voies"][0]["blocs"][0]["debut"], 1.235);
  const ino_t blocs_avant = inode(blocs);
  // The raw lane is sent again, still with 1.23456 while the file holds 1.235. The comparison must
  // therefore follow the cleaning, or every save of the same lanes would rewrite the file.
  EXPECT_TRUE(modifier({{"voies", {voie}}}).succes);
  EXPECT_EQ(inode(blocs), blocs_avant);
  // An empty list now rewrites the file with no lanes.
  EXPECT_TRUE(modifier({{"voies", nlohmann::json::array()}}).succes);
  EXPECT_EQ(contenu(blocs), "{\n  \"format\": 1,\n  \"voies\": []\n}");
  // Only the rename has moved the revision. Saved marks and lanes leave it alone, even when their
  // files are rewritten.
  EXPECT_EQ(revision(t), 1u);
}

TEST_F(SansSon, ModifierDesPistesQuiNeSeModifientPas) {
  t.poser_fichier("perso-1.json", R"({"id":"perso-1","nom":"Valse"})");
  t.poser_fichier("perso-1.blocs", R"({"format":2,"voies":[]})");
  const nlohmann::json voies = {{{"lampes", {"l1"}}, {"blocs", {{{"duree", 1}}}}}};
  // The lanes file announces format 2, so a change that carries lanes is refused as a whole. The
  // same rename without lanes passes just after.
  essai::Appelee a = t.appeler("modifier_acte", {{"acte", {{"id", "perso-1"}, {"nom", "Neuf"}, {"voies", voies}}}});
  EXPECT_EQ(a.texte, "Les pistes de cet acte viennent d'une version plus récente de Orvanel : elles ne se modifient "
                     "pas ici.");
  EXPECT_EQ(spectacle::trouver_acte(t.dossier(), "perso-1")->nom, "Valse");  // the name is not saved either
  a = t.appeler("modifier_acte", {{"acte", {{"id", "perso-1"}, {"nom", "Neuf"}}}});
  ASSERT_TRUE(a.succes);
  EXPECT_EQ(a.valeur()["voiesModifiables"], false);
  EXPECT_EQ(spectacle::trouver_acte(t.dossier(), "perso-1")->nom, "Neuf");
  // The rename must leave the lanes file exactly as it was, byte for byte, since rewriting it
  // could lose what the newer format holds.
  EXPECT_EQ(contenu(t.actes() / "perso-1.blocs"), R"({"format":2,"voies":[]})");

  // Too many lanes.
  t.poser_fichier("perso-2.json", R"({"id":"perso-2"})");
  nlohmann::json beaucoup = nlohmann::json::array();
  // This makes 65 lanes, one over the limit, each with a lamp of its own.
  for (int i = 0; i < 65; ++i) beaucoup.push_back({{"lampes", {"l" + std::to_string(i)}}, {"muette", true}});
  EXPECT_EQ(t.appeler("modifier_acte", {{"acte", {{"id", "perso-2"}, {"voies", beaucoup}}}}).texte,
            "Trop de pistes dans cet acte (64 au plus).");
}

TEST_F(SansSon, ArgumentsMalFormes) {
  t.poser_fichier("perso-1.json", R"({"id":"perso-1","nom":"Valse"})");
  // These are raw texts because a JSON object built in code cannot hold the same key twice, as the
  // first form does. The others have a null id, a null mark time, a text where a boolean belongs,
  // an array with one element too many, and a number in place of the act.
  const char* formes[] = {
      R"({"acte":{"id":"perso-1","nom":"A","nom":"B"}})",
      R"({"acte":{"id":null}})",
      R"({"acte":{"id":"perso-1","reperes":[{"t":null}]}})",
      R"({"acte":{"id":"perso-1","voies":[{"muette":"non"}]}})",
      R"({"acte":["perso-1","A",null,null,"trop"]})",
      R"({"acte":7})",
  };
  for (const char* f : formes) {
    const essai::Appelee a = t.appeler_texte("modifier_acte", f);
    EXPECT_FALSE(a.succes) << f;
    EXPECT_TRUE(a.texte.starts_with("invalid args `acte` for command `modifier_acte`")) << a.texte;
  }
  // Several of these forms carry a valid id and a new name. The old name still being there shows
  // that a malformed change is refused before anything is saved.
  EXPECT_EQ(spectacle::trouver_acte(t.dossier(), "perso-1")->nom, "Valse");
  // The array form, and unknown keys anywhere.
  essai::Appelee a = t.appeler("modifier_acte", {{"acte", {"perso-1", "Par tableau"}}});
  ASSERT_TRUE(a.succes) << a.texte;
  a = t.appeler("modifier_acte", {{"acte", {{"id", "perso-1"}, {"x", 1},
                                            {"voies", {{{"lampes", {"l1"}}, {"y", 2}, {"blocs", {{{"z", 3}}}}}}}}}});
  ASSERT_TRUE(a.succes) << a.texte;
  EXPECT_EQ(a.valeur()["voies"][0]["blocs"][0]["reglage"]["force"], 80.0);  // the default setting
}


TEST_F(SansSon, UnChangementEnregistreVaALaRepetitionEtALaSoiree) {
  t.poser_fichier("perso-1.json", R"({"id":"perso-1","nom":"Valse"})");
  t.poser_fichier("morceau-1.json", R"({"id":"morceau-1","nom":"Un"})");
  t.poser_fichier("morceau-2.json", R"({"id":"morceau-2","nom":"Deux"})");
  auto repetition = std::make_unique<essai::RepetitionFactice>("perso-1");
  // Ownership moves to the program on the next line. This plain pointer stays usable because the
  // rehearsal is not replaced and its act is not trashed in this test.
  essai::RepetitionFactice* r = repetition.get();
  *t.appli().repetition.verrouiller() = std::move(repetition);
  auto soiree = std::make_unique<essai::SoireeFactice>("morceau-2");
  // This is taken before the evening moves into the program, and read for the last time before the
  // evening is let go at the end.
  std::vector<std::string>* titres = soiree->titres();
  *t.appli().soiree_en_jeu.verrouiller() = std::move(soiree);

  const nlohmann::json reperes = {{{"t", 1}}};
  ASSERT_TRUE(t.appeler("modifier_acte", {{"acte", {{"id", "perso-1"}, {"nom", "Tango"}, {"reperes", reperes}}}}).succes);
  EXPECT_EQ(r->nom_, "Tango");
  ASSERT_TRUE(r->contenu_);
  EXPECT_EQ(r->contenu_->reperes().size(), 1u);
  EXPECT_TRUE(titres->empty());  // not an evening's song

  ASSERT_TRUE(t.appeler("modifier_acte", {{"acte", {{"id", "morceau-1"}, {"nom", "Premier"}}}}).succes);
  // The evening is told the new title although its current song is "morceau-2": a rename matters
  // for any of its songs.
  EXPECT_EQ(*titres, std::vector<std::string>{"morceau-1:Premier"});
  EXPECT_EQ(r->nom_, "Tango");  // the rehearsal plays another act

  // Trashing a song that is not the current one keeps the evening; the current one lets it go.
  const std::uint32_t avant = revision(t);
  ASSERT_TRUE(t.appeler("acte_a_la_corbeille", {{"id", "morceau-1"}}).succes);
  // The lock lasts only to the end of this statement, so the next command can take it again.
  EXPECT_TRUE(*t.appli().soiree_en_jeu.verrouiller());
  EXPECT_EQ(revision(t), avant + 1);
  ASSERT_TRUE(t.appeler("acte_a_la_corbeille", {{"id", "morceau-2"}}).succes);
  EXPECT_FALSE(*t.appli().soiree_en_jeu.verrouiller());
  // The first trashing counted 1 and the second 2, one more because the evening was let go as
  // well, hence 3 in all.
  EXPECT_EQ(revision(t), avant + 3);
}
