// Changes of several files through an intent record: the record found at start is outside
// input (paths outside the acts' and evenings' folders are refused, and no link loses a file),
// the folders a user moved elsewhere behind a link are followed, a replay skips the moves
// already made, failures stop what they must, and the temporary files of acts and evenings
// that no record names stay.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <system_error>

#include "../donnees/aide_dossier.h"
#include "aide_intention.h"
#include "commun/intention.h"
#include "commun/tout_ou_rien.h"

namespace fs = std::filesystem;
using commun::Mouvement;

namespace {

class ToutOuRien : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(d_ / "actes" / "corbeille");
    fs::create_directories(d_ / "soirees");
  }
  static void poser(const fs::path& p, const std::string& texte) { ecrire(p, texte); }
  void poser_intention(const std::vector<Mouvement>& m, const std::string& nom = "changement-en-cours-7.json") {
    poser(d_ / nom, commun::texte_intention(m));
  }
  DossierTemporaire dossier_;
  const fs::path d_ = dossier_.chemin();
};

}  // namespace

TEST_F(ToutOuRien, UneIntentionLueALEnversRedonneSesMouvements) {
  const std::vector<Mouvement> m = {{"actes/a.json.nouveau", "actes/a.json", true, 1, true},
                                    {"actes/b.json", "actes/corbeille/b.json", false, 2, false}};
  EXPECT_EQ(commun::lire_intention(commun::texte_intention(m)), (commun::Intention{m, {}, {}}));
  const commun::Intention notee{
      m,
      {{"actes", {std::string(32, 'a'), std::string(32, '0'), 12, 0xFFFFFFFFFFFFFFFFu}},
       {"actes/corbeille", {std::string(32, 'b'), std::string(32, '1'), 0, 7}}},
      {}};
  EXPECT_EQ(commun::lire_intention(commun::texte_intention(notee)), notee);
  const commun::Intention marquee{m, {}, std::string(32, 'c')};
  EXPECT_EQ(commun::lire_intention(commun::texte_intention(marquee)), marquee);
  for (const char* marque : {R"("C")", "7", R"("")", R"("ccccccccccccccccccccccccccccccc")", "null"}) {
    const std::string t = commun::texte_intention(m);
    EXPECT_FALSE(commun::lire_intention(t.substr(0, t.rfind('}')) + R"(,"marque":)" + marque + "}")) << marque;
  }
}

// A record the disk will not give (its mode, for a process without the capabilities that pass it)
// is no proof that it is not one: the start keeps it waiting, nothing moved, and carries it through
// once it reads. Before, it was set aside at once, its change half made for good.
TEST_F(ToutOuRien, UneIntentionQueLeDisqueNeDonnePasAttend) {
  fs::create_directories(d_ / "soirees" / "corbeille");
  poser(d_ / "actes" / "a.json", "a");
  poser(d_ / "soirees" / "s.json", "s");
  couper_a(d_, "mouvement", [&](commun::ToutOuRien& c) {
    if (c.deplacer(d_ / "soirees" / "s.json", d_ / "soirees" / "corbeille" / "s.json") ||
        c.deplacer(d_ / "actes" / "a.json", d_ / "actes" / "corbeille" / "a.json"))
      ::_exit(2);
  });
  std::vector<fs::path> intentions;
  for (const std::string& n : noms_dans(d_))
    if (n.starts_with("changement-en-cours-")) intentions.push_back(d_ / n);
  ASSERT_EQ(intentions.size(), 1u);
  fs::permissions(intentions[0], fs::perms::none);
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    sans_passe_droits();
    const commun::Reprise r = commun::reprendre_changements(d_);
    ::_exit(r.changements_en_attente == 1 && r.intentions_ecartees == 0 && r.changements_finis == 0 ? 0 : 1);
  }
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << "not kept waiting: " << statut;
  EXPECT_TRUE(fs::exists(d_ / "actes" / "a.json")) << "moved while its record could not be read";
  for (const std::string& n : noms_dans(d_))
    if (n.starts_with("changement-en-attente-")) fs::permissions(d_ / n, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(commun::reprendre_changements(d_).changements_finis, 1u);
  EXPECT_TRUE(fs::exists(d_ / "actes" / "corbeille" / "a.json"));
  EXPECT_TRUE(fs::exists(d_ / "soirees" / "corbeille" / "s.json"));
}

// What a record says of its folders is read as strictly as its moves: anything but an object
// noting each of the four folders at most once, with two digests and two whole numbers, refuses
// the record.
TEST_F(ToutOuRien, LesDossiersNotesDUneIntentionSontLusStrictement) {
  const std::string debut = commun::texte_intention({{"actes/a", "actes/corbeille/a", false, 0, true}});
  const auto avec = [&](const std::string& dossiers) {
    return debut.substr(0, debut.rfind('}')) + R"(,"dossiers":)" + dossiers + "}";
  };
  const std::string chiffres = "0123456789abcdef0123456789abcdef";
  const auto note = [&](const std::string& chemin, const std::string& inode, const std::string& systeme) {
    return R"({"chemin":")" + chemin + R"(","relatif":")" + chiffres + R"(","inode":)" + inode + R"(,"systeme":)" +
           systeme + "}";
  };
  const std::string bonne = note(chiffres, "5", "6");
  EXPECT_TRUE(commun::lire_intention(avec("{}")));
  EXPECT_TRUE(commun::lire_intention(avec(R"({"soirees/corbeille":)" + bonne + "}")));
  for (const std::string& dossiers : {
           std::string("[]"),
           std::string("null"),
           R"({"musiques":)" + bonne + "}",
           R"({"actes/":)" + bonne + "}",
           R"({"actes":)" + bonne + R"(,"actes":)" + bonne + "}",
           std::string(R"({"actes":{}})"),
           R"({"actes":)" + note("0123456789ABCDEF0123456789abcdef", "5", "6") + "}",
           R"({"actes":)" + note("0123456789abcdef", "5", "6") + "}",
           R"({"actes":)" + note(chiffres, "-5", "6") + "}",
           R"({"actes":)" + note(chiffres, "5", "6.5") + "}",
           R"({"actes":)" + note(chiffres, "5", "\"6\"") + "}",
           R"({"actes":{"chemin":")" + chiffres + R"(","inode":5,"systeme":6}})",
       })
    EXPECT_FALSE(commun::lire_intention(avec(dossiers))) << dossiers;
}

TEST_F(ToutOuRien, UneIntentionQuiSortDuDossierOuRemplaceAutreChoseEstRefusee) {
  const std::vector<std::pair<const char*, Mouvement>> refusees = {
      {"absolute source", {"/etc/passwd", "actes/a", false, 0, true}},
      {"parent", {"actes/../../x", "actes/a", false, 0, true}},
      {"dot", {"./actes/a", "actes/b", false, 0, true}},
      {"empty component", {"actes//a", "actes/b", false, 0, true}},
      {"trailing slash", {"actes/a/", "actes/b", false, 0, true}},
      {"backslash", {"actes\\a", "actes/b", false, 0, true}},
      {"replace without its temporary", {"actes/b.json", "actes/a.json", true, 0, true}},
      {"absolute target", {"actes/a.json.nouveau", "/tmp/a.json", false, 0, true}},
      {"the document", {"donnees.json.nouveau", "donnees.json", true, 0, true}},
      {"a music", {"musiques/b.json", "actes/corbeille/b.json", false, 0, true}},
      {"a folder below the trash", {"actes/b.json", "actes/corbeille/x/b.json", false, 0, true}},
      {"the acts folder itself", {"actes/b.json", "actes", false, 0, true}},
  };
  for (const auto& [cas, m] : refusees) {
    SCOPED_TRACE(cas);
    EXPECT_EQ(commun::lire_intention(commun::texte_intention({m})), std::nullopt);
    poser(d_ / "actes" / "b.json", "b");
    poser_intention({m});
    const commun::Reprise r = commun::reprendre_changements(d_);
    EXPECT_EQ(r.intentions_ecartees, 1u);
    EXPECT_EQ(contenu(d_ / "actes" / "b.json"), "b");
    EXPECT_FALSE(fs::exists(d_ / "changement-en-cours-7.json"));
  }
  for (const char* texte : {"", "[]", "{\"format\":2,\"mouvements\":[]}", "{\"format\":1}",
                            "{\"format\":1,\"mouvements\":[{\"de\":\"a\",\"vers\":\"b\"}]}"})
    EXPECT_EQ(commun::lire_intention(texte), std::nullopt) << texte;
}

// A record is read at a bounded cost: one nested deeper than the JSON reader allows, or longer
// than any record the program writes (100 MB of "[", a corrupt or hostile file), is set aside
// byte for byte and the rest of the start goes on; the longest record the program can write
// (an evening of 300 pieces trashed with their acts) is carried through.
TEST_F(ToutOuRien, UneIntentionTropLongueOuTropProfondeEstEcarteeIntacte) {
  poser(d_ / "actes" / "b.json", "b");
  const std::vector<std::pair<const char*, std::string>> ecartees = {
      {"nested 200 deep", std::string(200, '[') + std::string(200, ']')},
      {"100 MB of [", std::string(100 * 1024 * 1024, '[')},
      {"a record one byte too long",
       commun::texte_intention({{"actes/b.json", "actes/corbeille/b.json", false, 0, true}}) +
           std::string(commun::kTailleMaximaleIntention, ' ')},
  };
  for (const auto& [cas, texte] : ecartees) {
    SCOPED_TRACE(cas);
    poser(d_ / "changement-en-cours-7.json", texte);
    poser(d_ / "changement-en-cours-8.json",
          commun::texte_intention({{"actes/b.json", "actes/corbeille/b.json", false, 0, true},
                                   {"actes/corbeille/b.json", "actes/b.json", false, 0, true}}));
    const commun::Reprise r = commun::reprendre_changements(d_);
    EXPECT_EQ(r.intentions_ecartees, 1u);
    EXPECT_EQ(r.changements_finis, 1u);
    std::vector<fs::path> mises_de_cote;
    for (const auto& f : fs::directory_iterator(d_))
      if (f.path().filename().string().starts_with("changement-en-cours-7.json.illisible-")) mises_de_cote.push_back(f.path());
    ASSERT_EQ(mises_de_cote.size(), 1u);
    EXPECT_TRUE(contenu(mises_de_cote[0]) == texte);
    fs::remove(mises_de_cote[0]);
    EXPECT_EQ(contenu(d_ / "actes" / "b.json"), "b");
  }

  std::vector<Mouvement> soiree_rangee = {{"soirees/soiree-1797206400.json", "soirees/corbeille/soiree-1797206400.json", false, 0, true}};
  for (int i = 0; i < 300; ++i) {
    const std::string id = "morceau-1797206400-" + std::to_string(i + 2);
    for (const char* fin : {".json", ".blocs"}) {
      poser(d_ / "actes" / (id + fin), "x");
      soiree_rangee.push_back({"actes/" + id + fin, "actes/corbeille/" + id + "-1797206400" + fin, false, 1, false});
    }
  }
  poser(d_ / "soirees" / "soiree-1797206400.json", "s");
  fs::create_directories(d_ / "soirees" / "corbeille");
  ASSERT_LT(commun::texte_intention(soiree_rangee).size(), commun::kTailleMaximaleIntention);
  poser_intention(soiree_rangee);
  EXPECT_EQ(commun::reprendre_changements(d_).changements_finis, 1u);
  EXPECT_TRUE(fs::exists(d_ / "actes" / "corbeille" / "morceau-1797206400-301-1797206400.blocs"));
}

TEST_F(ToutOuRien, UnLienDuDossierNeMenePasUnMouvementAuDehors) {
  const fs::path dehors = d_.parent_path() / (d_.filename().string() + "-dehors");
  fs::create_directories(dehors);
  poser(dehors / "garde", "garde");
  fs::create_directory_symlink(dehors, d_ / "fuite");
  poser(d_ / "actes" / "a.json", "a");
  poser_intention({{"actes/a.json", "fuite/a.json", false, 0, true}});
  EXPECT_EQ(commun::reprendre_changements(d_).intentions_ecartees, 1u);
  EXPECT_TRUE(fs::exists(d_ / "actes" / "a.json"));
  EXPECT_FALSE(fs::exists(dehors / "a.json"));
  fs::remove_all(dehors);
}

// A record and links made in the data folder: whatever the record says, no act is lost and
// nothing outside is touched.
TEST_F(ToutOuRien, AucuneIntentionNePerdUnFichierParUnLien) {
  struct Cas {
    const char* nom;
    std::function<void(const fs::path& d, const fs::path& dehors)> preparer;
    std::vector<Mouvement> mouvements;
  };
  const std::vector<Cas> cas = {
      {"an alias of the acts folder: one entry reached by two names",
       [](const fs::path& d, const fs::path&) { fs::create_directory_symlink("actes", d / "alias"); },
       {{"actes/A.json", "alias/A.json", false, 0, true}}},
      {"the acts' trash is a link to the acts folder",
       [](const fs::path& d, const fs::path&) {
         fs::remove(d / "actes" / "corbeille");
         fs::create_directory_symlink(".", d / "actes" / "corbeille");
       },
       {{"actes/A.json", "actes/corbeille/A.json", false, 0, true}}},
      {"the acts' trash is a relative link to ../actes",
       [](const fs::path& d, const fs::path&) {
         fs::remove(d / "actes" / "corbeille");
         fs::create_directory_symlink("../actes", d / "actes" / "corbeille");
       },
       {{"actes/A.json", "actes/corbeille/A.json", false, 0, true}}},
      {"the evenings' trash is a link to the acts folder",
       [](const fs::path& d, const fs::path&) {
         fs::create_directory_symlink("../actes", d / "soirees" / "corbeille");
       },
       {{"actes/A.json", "soirees/corbeille/A.json", false, 0, true}}},
      {"the temporary file is a link to a file outside",
       [](const fs::path& d, const fs::path& dehors) {
         fs::create_symlink(dehors / "secret", d / "actes" / "A.json.nouveau");
       },
       {{"actes/A.json.nouveau", "actes/A.json", true, 0, true}}},
      {"the evenings folder is a link to a folder outside",
       [](const fs::path& d, const fs::path& dehors) {
         fs::remove_all(d / "soirees");
         fs::create_directory_symlink(dehors, d / "soirees");
       },
       {{"soirees/secret.nouveau", "soirees/secret", true, 0, true}}},
      {"a temporary file to clean after a failure, behind a link",
       [](const fs::path& d, const fs::path& dehors) {
         fs::remove_all(d / "soirees");
         fs::create_directory_symlink(dehors, d / "soirees");
         poser(dehors / "s.json.nouveau", "dehors");
         poser(d / "actes" / "corbeille" / "A.json", "déjà là");
       },
       {{"actes/A.json", "actes/corbeille/A.json", false, 1, true},
        {"soirees/s.json.nouveau", "soirees/s.json", true, 2, true}}},
  };
  const fs::path dehors = d_.parent_path() / (d_.filename().string() + "-dehors");
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    fs::remove_all(d_);
    fs::remove_all(dehors);
    SetUp();
    fs::create_directories(dehors);
    poser(dehors / "secret", "secret");
    poser(d_ / "actes" / "A.json", "acte");
    c.preparer(d_, dehors);
    poser_intention(c.mouvements);
    commun::reprendre_changements(d_);
    EXPECT_EQ(contenu(d_ / "actes" / "A.json"), "acte");
    struct stat s {};
    EXPECT_TRUE(::lstat((d_ / "actes" / "A.json").c_str(), &s) == 0 && S_ISREG(s.st_mode))
        << "the act file is gone or no longer a file of its own";
    EXPECT_EQ(contenu(dehors / "secret"), "secret");
    std::vector<std::string> attendus = {"secret"};
    if (fs::exists(dehors / "s.json.nouveau")) attendus = {"s.json.nouveau", "secret"};
    EXPECT_EQ(noms_dans(dehors), attendus);
    EXPECT_FALSE(fs::exists(d_ / "changement-en-cours-7.json"));
  }
  fs::remove_all(dehors);
}

// A user moved the acts' folder to another disk and left a link: a record left by a crash is
// carried through there. When the disk is absent at a start (the link leads nowhere, or to the
// empty mount point), nothing of the record is made and it waits, byte for byte, under a name
// of its own that no new change takes; the start after the disk is back carries it through.
// Something other than a folder on the way is no absent disk: that record is set aside.
TEST_F(ToutOuRien, UnDossierDeplaceEstSuiviEtUneIntentionAttendSonDisque) {
  DossierTemporaire disque;
  fs::remove_all(d_ / "actes");
  const fs::path deplace = disque.chemin() / "actes", absent = disque.chemin() / "actes-absent";
  fs::create_directories(deplace / "corbeille");
  fs::create_directory_symlink(deplace, d_ / "actes");
  poser(d_ / "actes" / "m.json", "acte");
  poser(d_ / "soirees" / "s.json.nouveau", "nouvelle");
  const std::vector<Mouvement> mouvements = {{"actes/m.json", "actes/corbeille/m.json", false, 1, true},
                                             {"soirees/s.json.nouveau", "soirees/s.json", true, 2, true}};
  poser_intention(mouvements);
  EXPECT_EQ(commun::reprendre_changements(d_).changements_finis, 1u);
  EXPECT_EQ(contenu(deplace / "corbeille" / "m.json"), "acte");
  EXPECT_EQ(contenu(d_ / "soirees" / "s.json"), "nouvelle");

  const std::vector<std::pair<const char*, std::function<void()>>> absences = {
      {"a link to nothing", [&] { fs::rename(deplace, absent); }},
      {"an empty mount point",
       [&] {
         fs::rename(deplace, absent);
         fs::create_directory(deplace);
       }},
      {"an empty mount point with its trash",
       [&] {
         fs::rename(deplace, absent);
         fs::create_directories(deplace / "corbeille");
       }},
  };
  for (const auto& [cas, retirer] : absences) {
    SCOPED_TRACE(cas);
    fs::rename(deplace / "corbeille" / "m.json", deplace / "m.json");
    poser(d_ / "soirees" / "s.json", "nouvelle");
    poser(d_ / "soirees" / "s.json.nouveau", "encore");
    poser_intention(mouvements);
    const std::string texte = contenu(d_ / "changement-en-cours-7.json");
    retirer();
    for (int demarrage = 0; demarrage < 2; ++demarrage) {
      const commun::Reprise r = commun::reprendre_changements(d_);
      EXPECT_EQ(r.changements_en_attente, 1u);
      EXPECT_EQ(r.changements_finis + r.intentions_ecartees, 0u);
      EXPECT_EQ(contenu(d_ / "soirees" / "s.json"), "nouvelle");
      EXPECT_EQ(contenu(d_ / "soirees" / "s.json.nouveau"), "encore");
      const std::vector<std::string> noms = noms_dans(d_);
      ASSERT_EQ(noms.size(), 3u);  // actes, the record, soirees
      EXPECT_TRUE(noms[1].starts_with("changement-en-attente-") && noms[1].ends_with(".json")) << noms[1];
      EXPECT_EQ(contenu(d_ / noms[1]), texte);
    }
    EXPECT_TRUE(fs::is_symlink(d_ / "actes"));
    fs::remove_all(deplace);
    fs::rename(absent, deplace);
    const commun::Reprise r = commun::reprendre_changements(d_);
    EXPECT_EQ(r.changements_finis, 1u);
    EXPECT_EQ(r.changements_en_attente, 0u);
    EXPECT_EQ(contenu(deplace / "corbeille" / "m.json"), "acte");
    EXPECT_EQ(contenu(d_ / "soirees" / "s.json"), "encore");
    EXPECT_EQ(noms_dans(d_), (std::vector<std::string>{"actes", "soirees"}));
  }

  fs::rename(deplace / "corbeille" / "m.json", deplace / "m.json");
  fs::remove(deplace / "corbeille");
  poser(deplace / "corbeille", "un fichier à la place du dossier");
  poser_intention(mouvements);
  EXPECT_EQ(commun::reprendre_changements(d_).intentions_ecartees, 1u);
  EXPECT_EQ(contenu(deplace / "m.json"), "acte");
}

// A record of an earlier version says nothing of its folders: only its files tell a folder that
// is there. A trash folder missing where its folder holds the record's files is made again and
// the record carried through; a move whose files are all gone from a folder holding another of
// the record's files can never finish and the record is set aside, nothing moved; a folder holding
// none of them may be the empty mount point of an absent disk, and the record waits.
TEST_F(ToutOuRien, UneIntentionSansDossiersNotesNeLesCroitLaQueParSesFichiers) {
  struct Cas {
    const char* nom;
    std::vector<Mouvement> mouvements;
    std::vector<std::string> retires;  // by hand, relative to the data folder
    const char* issue;                 // "finie", "ecartee" or "en attente"
  };
  const std::vector<Mouvement> corbeille = {{"actes/m.json", "actes/corbeille/m.json", false, 1, true},
                                            {"actes/m.blocs", "actes/corbeille/m.blocs", false, 1, false}};
  const std::vector<Mouvement> edition = {{"actes/m.json.nouveau", "actes/m.json", true, 1, true},
                                          {"actes/m.blocs.nouveau", "actes/m.blocs", true, 1, true}};
  const std::vector<Cas> cas = {
      {"the trash removed", corbeille, {"actes/corbeille"}, "finie"},
      {"an edit's act file and its new text removed", edition, {"actes/m.json", "actes/m.json.nouveau"}, "ecartee"},
      {"a trash's files all removed", corbeille, {"actes/m.json", "actes/m.blocs"}, "en attente"},
      {"an edit's files all removed", edition,
       {"actes/m.json", "actes/m.json.nouveau", "actes/m.blocs", "actes/m.blocs.nouveau"}, "en attente"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    fs::remove_all(d_);
    SetUp();
    for (const char* nom : {"m.json", "m.blocs", "m.json.nouveau", "m.blocs.nouveau"}) poser(d_ / "actes" / nom, nom);
    for (const std::string& r : c.retires) fs::remove_all(d_ / r);
    poser_intention(c.mouvements, "changement-en-attente-100.json");
    const std::string texte = contenu(d_ / "changement-en-attente-100.json");
    const commun::Reprise r = commun::reprendre_changements(d_);
    const std::string issue = r.changements_finis ? "finie" : r.intentions_ecartees ? "ecartee" : "en attente";
    EXPECT_EQ(issue, c.issue);
    if (issue == "finie") {
      EXPECT_EQ(contenu(d_ / "actes" / "corbeille" / "m.json"), "m.json");
      EXPECT_EQ(contenu(d_ / "actes" / "corbeille" / "m.blocs"), "m.blocs");
    }
    if (issue == "ecartee") {
      EXPECT_EQ(contenu(d_ / "actes" / "m.blocs"), "m.blocs");
      EXPECT_EQ(contenu(d_ / "actes" / "m.blocs.nouveau"), "m.blocs.nouveau");
    }
    if (issue == "en attente") {
      EXPECT_EQ(contenu(d_ / "changement-en-attente-100.json"), texte);
    }
  }
}

// Records kept from several starts wait their turn, the oldest first, before the last run's.
TEST_F(ToutOuRien, LesIntentionsEnAttentePassentDansLOrdreOuEllesOntEteEcrites) {
  poser(d_ / "soirees" / "s.json.nouveau", "première");
  poser(d_ / "changement-en-attente-200.json",
        commun::texte_intention({{"soirees/s.json.nouveau", "soirees/s.json", true, 1, true}}));
  poser(d_ / "changement-en-attente-100.json",
        commun::texte_intention({{"soirees/s.json", "soirees/corbeille/s.json", false, 1, true}}));
  fs::create_directories(d_ / "soirees" / "corbeille");
  // The record named 100 was written after the one named 200: its move comes second.
  const auto date = fs::last_write_time(d_ / "changement-en-attente-200.json");
  fs::last_write_time(d_ / "changement-en-attente-100.json", date + std::chrono::seconds(5));
  poser(d_ / "soirees" / "s.json", "ancienne");
  EXPECT_EQ(commun::reprendre_changements(d_).changements_finis, 2u);
  EXPECT_EQ(contenu(d_ / "soirees" / "corbeille" / "s.json"), "première");
  EXPECT_FALSE(fs::exists(d_ / "soirees" / "s.json"));
  EXPECT_EQ(noms_dans(d_), (std::vector<std::string>{"actes", "soirees"}));
}

TEST_F(ToutOuRien, LesTemporairesQuAucuneIntentionNeNommeRestent) {
  poser(d_ / "actes" / "a.json.nouveau", "acte dont le déplacement a échoué");
  poser(d_ / "actes" / "a.blocs.nouveau", "pistes");
  poser(d_ / "soirees" / "s.json.nouveau", "soirée");
  poser(d_ / "changement-en-cours-9.json.nouveau", "intention coupée");
  const commun::Reprise r = commun::reprendre_changements(d_);
  EXPECT_EQ(r.temporaires_retires, 1u);
  EXPECT_EQ(contenu(d_ / "actes" / "a.json.nouveau"), "acte dont le déplacement a échoué");
  EXPECT_EQ(contenu(d_ / "actes" / "a.blocs.nouveau"), "pistes");
  EXPECT_EQ(contenu(d_ / "soirees" / "s.json.nouveau"), "soirée");
  EXPECT_FALSE(fs::exists(d_ / "changement-en-cours-9.json.nouveau"));
}

TEST_F(ToutOuRien, LaRepriseFinitCeQuiResteEtSauteCeQuiEstFait) {
  // The crash came after the first move: the act is in the trash, its lanes and the evening not.
  poser(d_ / "actes" / "corbeille" / "m.json", "acte");
  poser(d_ / "actes" / "m.blocs", "pistes");
  poser(d_ / "soirees" / "s.json", "ancienne");
  poser(d_ / "soirees" / "s.json.nouveau", "nouvelle");
  poser_intention({{"actes/m.json", "actes/corbeille/m.json", false, 1, true},
                   {"actes/m.blocs", "actes/corbeille/m.blocs", false, 1, false},
                   {"soirees/s.json.nouveau", "soirees/s.json", true, 2, true}});
  poser(d_ / "actes" / "autre.json.nouveau", "reste d'un enregistrement coupé");
  poser(d_ / "donnees.json.nouveau", "pas à nous");
  poser(d_ / "changement-en-cours-9.json.nouveau", "intention coupée");
  const commun::Reprise r = commun::reprendre_changements(d_);
  EXPECT_EQ(r.changements_finis, 1u);
  EXPECT_EQ(r.temporaires_retires, 1u);
  EXPECT_EQ(contenu(d_ / "actes" / "corbeille" / "m.blocs"), "pistes");
  EXPECT_FALSE(fs::exists(d_ / "actes" / "m.blocs"));
  EXPECT_EQ(contenu(d_ / "soirees" / "s.json"), "nouvelle");
  EXPECT_FALSE(fs::exists(d_ / "changement-en-cours-7.json"));
  EXPECT_EQ(contenu(d_ / "actes" / "autre.json.nouveau"), "reste d'un enregistrement coupé");
  EXPECT_FALSE(fs::exists(d_ / "changement-en-cours-9.json.nouveau"));
  EXPECT_EQ(contenu(d_ / "donnees.json.nouveau"), "pas à nous");
  // Replayed again (a crash during the replay itself): nothing changes.
  poser_intention({{"actes/m.json", "actes/corbeille/m.json", false, 1, true},
                   {"soirees/s.json.nouveau", "soirees/s.json", true, 2, true}});
  EXPECT_EQ(commun::reprendre_changements(d_).changements_finis, 1u);
  EXPECT_EQ(contenu(d_ / "actes" / "corbeille" / "m.json"), "acte");
  EXPECT_EQ(contenu(d_ / "soirees" / "s.json"), "nouvelle");
}

TEST_F(ToutOuRien, UnLienLaisseParLeRepliEstFiniSansRienRemplacer) {
  poser(d_ / "actes" / "m.json", "acte");
  ASSERT_EQ(::link((d_ / "actes" / "m.json").c_str(), (d_ / "actes" / "corbeille" / "m.json").c_str()), 0);
  poser(d_ / "actes" / "n.json", "n");
  poser(d_ / "actes" / "corbeille" / "n.json", "déjà là");
  poser_intention({{"actes/m.json", "actes/corbeille/m.json", false, 1, false},
                   {"actes/n.json", "actes/corbeille/n.json", false, 2, false}});
  commun::reprendre_changements(d_);
  EXPECT_FALSE(fs::exists(d_ / "actes" / "m.json"));
  EXPECT_EQ(contenu(d_ / "actes" / "corbeille" / "m.json"), "acte");
  EXPECT_EQ(contenu(d_ / "actes" / "n.json"), "n");
  EXPECT_EQ(contenu(d_ / "actes" / "corbeille" / "n.json"), "déjà là");
}

// Once its first move is made a change is never dropped before its last, nor any of its moves
// skipped, whatever the lots and "essentiel" of a record of an earlier version say: a move not
// made (a trash name taken, an I/O error) stops those after it, and the record waits with every
// temporary file until a later try finishes it whole. When the first move is the one not made,
// nothing moved: the change is refused and its temporary files go.
TEST_F(ToutOuRien, UnMouvementNonFaitArreteLaSuiteEtLeChangementCommenceAttend) {
  // An act and its lanes' new text, another act to the trash, the evening's new text: the moves of
  // a piece removed with a second act, in lots as an earlier version wrote them.
  const std::vector<Mouvement> mouvements = {{"actes/a.json", "actes/corbeille/a.json", false, 1, true},
                                             {"actes/a.blocs.nouveau", "actes/a.blocs", true, 1, false},
                                             {"actes/b.json", "actes/corbeille/b.json", false, 2, false},
                                             {"soirees/s.json.nouveau", "soirees/s.json", true, 3, true}};
  using Fichiers = std::map<std::string, std::string>;
  const Fichiers avant = {{"actes/a.blocs", "pistes"},        {"actes/a.blocs.nouveau", "nouvelles pistes"},
                          {"actes/a.json", "a"},              {"actes/b.json", "b"},
                          {"soirees/s.json", "ancienne"},     {"soirees/s.json.nouveau", "nouvelle"}};
  const Fichiers fini = {{"actes/a.blocs", "nouvelles pistes"}, {"actes/corbeille/a.json", "a"},
                         {"actes/corbeille/b.json", "b"},       {"soirees/s.json", "nouvelle"}};
  // The files after the first `n` moves.
  const auto apres = [&](std::size_t n) {
    Fichiers f = avant;
    const Fichiers fait = fini;
    for (std::size_t i = 0; i < n; ++i) {
      f.erase(mouvements[i].de);
      f[mouvements[i].vers] = fait.at(mouvements[i].vers);
    }
    return f;
  };
  const auto fichiers = [&] {
    Fichiers f;
    for (const char* dossier : {"actes", "actes/corbeille", "soirees"})
      for (const std::string& nom : noms_dans(d_ / dossier))
        if (fs::is_regular_file(d_ / dossier / nom) && !est_une_marque(nom))
          f[std::string(dossier) + "/" + nom] = contenu(d_ / dossier / nom);
    return f;
  };
  const auto enregistrements = [&] {
    std::vector<std::string> r;
    for (const std::string& n : noms_dans(d_))
      if (n.starts_with("changement-")) r.push_back(n.substr(0, n.find('-', std::string("changement-en-").size())));
    return r;
  };
  const std::vector<std::string> kAttend = {"changement-en-attente"};
  struct Cas {
    const char* nom;
    bool reprise;       // carried through from the record a crash left, else made by the change
    std::size_t panne;  // the move not made
    bool eio;           // an I/O error once, else its trash name taken until the test frees it
  };
  const std::vector<Cas> cas = {
      {"the change's first move", false, 0, false},
      {"the change's third move, its trash name taken", false, 2, false},
      {"the change's second move, an I/O error", false, 1, true},
      {"the carry-through's second move, an I/O error", true, 1, true},
      {"the carry-through's third move (not essential), its trash name taken", true, 2, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    fs::remove_all(d_);
    SetUp();
    for (const auto& [nom, texte] : avant) poser(d_ / nom, texte);
    const fs::path obstacle = d_ / mouvements[c.panne].vers;
    if (!c.eio) poser(obstacle, "déjà là");
    std::size_t faits = 0;
    const auto panne = [&] {
      if (++faits == c.panne && c.eio) throw std::system_error(EIO, std::generic_category());
    };
    Fichiers attendus = apres(c.panne);
    if (!c.eio) attendus[mouvements[c.panne].vers] = "déjà là";
    if (c.reprise) {
      poser_intention(mouvements);
      const commun::Reprise r = commun::reprendre_changements(d_, panne);
      EXPECT_EQ(r.changements_en_attente, 1u);
      EXPECT_EQ(r.changements_finis + r.intentions_ecartees, 0u);
    } else {
      commun::ToutOuRien changement(d_, [&](std::string_view etape) {
        if (etape == "mouvement") panne();
      });
      for (const Mouvement& m : mouvements)
        ASSERT_FALSE(m.remplacer ? changement.ecrire(d_ / m.vers, avant.at(m.de)) : changement.deplacer(d_ / m.de, d_ / m.vers));
      const std::optional<commun::EchecChangement> echec = changement.valider();
      ASSERT_TRUE(echec);
      EXPECT_EQ(echec->indice, c.panne);
      EXPECT_EQ(echec->cause, commun::message_systeme(c.eio ? EIO : EEXIST));
      EXPECT_EQ(echec->garde, c.panne > 0);
      if (c.panne == 0) {
        // Nothing moved: the change is refused, its record and the temporary files after the
        // move not made go.
        attendus.erase("actes/a.blocs.nouveau");
        attendus.erase("soirees/s.json.nouveau");
        EXPECT_EQ(fichiers(), attendus);
        EXPECT_EQ(enregistrements(), std::vector<std::string>{});
        continue;
      }
    }
    EXPECT_EQ(fichiers(), attendus) << "more or less than the moves before the one not made";
    EXPECT_EQ(enregistrements(), kAttend);
    if (!c.eio) {
      // Still in the way at the next start: it waits again, nothing more moved.
      EXPECT_EQ(commun::reprendre_changements(d_).changements_en_attente, 1u);
      EXPECT_EQ(fichiers(), attendus);
      fs::rename(obstacle, d_ / "actes" / "corbeille" / "autre.json");
    }
    const commun::Reprise r = commun::reprendre_changements(d_);
    EXPECT_EQ(r.changements_finis, 1u);
    Fichiers entier = fini;
    if (!c.eio) entier["actes/corbeille/autre.json"] = "déjà là";
    EXPECT_EQ(fichiers(), entier) << "not whole once the disk accepts it";
    EXPECT_EQ(enregistrements(), std::vector<std::string>{});
    EXPECT_EQ(marques_sous(d_), std::vector<std::string>{}) << "the marks stay after the change ended";
  }
  commun::ToutOuRien absent(d_);
  EXPECT_TRUE(absent.deplacer(d_ / "actes" / "absent.json", d_ / "actes" / "corbeille" / "x.json").has_value());
  EXPECT_EQ(absent.taille(), 0u);
}

TEST_F(ToutOuRien, UnChangementAbandonneRetireSesTemporaires) {
  {
    commun::ToutOuRien c(d_);
    ASSERT_FALSE(c.ecrire(d_ / "actes" / "a.json", "a"));
    ASSERT_FALSE(c.ecrire(d_ / "soirees" / "s.json", "s"));
  }
  EXPECT_TRUE(fs::is_empty(d_ / "soirees"));
  EXPECT_FALSE(fs::exists(d_ / "actes" / "a.json.nouveau"));
}
